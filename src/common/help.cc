/*
 * Answers a lone help or version flag by comparing it exactly, and leaves any other argument list
 * to the caller.
 */
#include "common/help.h"

#include "common/version.h"

namespace common {

std::optional<int> answer_help(int argc, const char* const* argv, std::string_view program,
                               std::string_view usage, std::ostream& out) {
  if (argc != 2) return std::nullopt;
  const std::string_view arg = argv[1];
  if (arg == "--help" || arg == "-h") {
    out << usage;
  } else if (arg == "--version" || arg == "-V") {
    out << program << ' ' << kVersion << '\n';
  } else {
    return std::nullopt;
  }
  // Buffered text may fail only when flushed, so this precedes the status.
  out.flush();
  return out ? 0 : 1;
}

}  // namespace common
