// What the archiver's libzip sources that own their state share: each is a
// function source whose callback gets a state object that holds the source's
// zip_error_t `error` and is deleted when libzip frees the source. (The
// deflating pool's sources keep their state in the pool instead.)
#pragma once

#include <zip.h>

namespace archiver {

// A source over `state`, which it takes: deleted with the source, or at once when
// no source can be made (nullptr, with `error` set).
template <typename State>
zip_source_t* make_function_source(State* state, zip_source_callback callback, zip_error_t* error) {
  zip_error_init(&state->error);
  zip_source_t* made = zip_source_function_create(callback, state, error);
  if (made == nullptr) {
    zip_error_fini(&state->error);
    delete state;
  }
  return made;
}

// Answers the commands that every such source answers alike: ERROR with the
// state's error, FREE by deleting the state, and any other as not supported.
template <typename State>
zip_int64_t common_command(State* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  switch (command) {
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&state->error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&state->error);
      delete state;
      return 0;
    default:
      zip_error_set(&state->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace archiver
