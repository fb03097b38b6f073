// For the tests of the modules that replace files through temporary files
// (replacement.h): the names those files take.
#pragma once

#include <unistd.h>

#include <string>
#include <string_view>

namespace common {

// The name of this process's first temporary file of `base`.
inline std::string first_temp_name(std::string_view base) {
  return std::string(base) + "." + std::to_string(::getpid()) + ".0";
}

}  // namespace common
