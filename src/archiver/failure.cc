#include "archiver/failure.h"

#include <zip.h>

namespace archiver {

std::string zip_error_text(int code, int sys_error) {
  zip_error_t error;
  // Without an errno of its own, a code that takes one takes that of the call that failed.
  zip_error_init_with_code(&error, code);
  if (sys_error != 0) zip_error_set(&error, code, sys_error);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace archiver
