// The help every Swapdesk program gives before it does anything else: an
// argument list that is exactly --help or -h writes the program's usage, one
// that is exactly --version or -V writes "<program> <kVersion>" (common/
// version.h), to `out`. Nothing is read from the environment, no file and no
// terminal is touched, so a program answers before its start-up checks. Any
// other argument list is the program's own to read.
#pragma once

#include <optional>
#include <ostream>
#include <string_view>

namespace common {

// The status to end with when the arguments (argv after the program name) asked
// for help and it was written: 0, or 1 when `out` could not take it; nothing
// when they asked for something else.
std::optional<int> answer_help(int argc, const char* const* argv, std::string_view program,
                               std::string_view usage, std::ostream& out);

}  // namespace common
