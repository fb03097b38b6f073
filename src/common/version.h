// The version of the Swapdesk programs, as their title lines, messages and
// --version show it.
#pragma once

#include <string_view>

namespace common {

inline constexpr std::string_view kVersion = "7.2";

}  // namespace common
