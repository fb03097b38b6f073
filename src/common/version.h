// The version of the Swapdesk programs, as their title lines, messages and
// --version show it.
#pragma once

#include <string>
#include <string_view>

namespace common {

inline constexpr std::string_view kVersion = "7.2";

// The title line of a program's forms: "<product>, Version <kVersion>".
inline std::string version_title(std::string_view product) {
  return std::string(product) + ", Version " + std::string(kVersion);
}

}  // namespace common
