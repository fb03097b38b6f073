// What ends the handling of one file or of a whole archive in PKZIP.EXE and
// PKUNZIP.EXE: a failure whose text (UTF-8) names what failed, reported by the
// program with the file or archive it concerns.
#pragma once

#include <string>

namespace archiver {

struct Failure {
  std::string text;
};

// libzip's text for one of its ZIP_ER_* codes, with the system's text for the
// errno `sys_error` (0: errno as it is) where the code takes one.
std::string zip_error_text(int code, int sys_error = 0);

}  // namespace archiver
