/*
 * Tries candidates by exclusive creation itself, with no separate existence check.
 */
#include "dos/first_free.h"

#include "dos/error.h"

namespace dos {

File create_at_first_free(const FileSystem& fs, int most, const std::function<std::filesystem::path(int)>& name) {
  for (int n = 0;; ++n) {
    try {
      return File::create_new_host(fs, name(n));
    } catch (const Error& e) {
      // With `most` 0, name(0) is still tried once.
      if (e.code() != kFileAlreadyExists || n + 1 >= most) throw;
    }
  }
}

}  // namespace dos
