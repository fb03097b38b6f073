/*
 * Helpers without side effects; the two blank tests rest on string_view's ordering, so the first
 * differing byte or else the length decides.
 */
#include "common/text.h"

#include <string>

namespace common {

bool is_blank(std::string_view text) {
  static const std::string blanks(255, ' ');
  // char_traits<char> compares bytes as unsigned values.
  return !(text > std::string_view(blanks));
}

bool above_blank(std::string_view text) { return text > std::string_view(" "); }

std::string with_backslash(std::string path) {
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

// Zero takes the blank too: 0 gives " 0".
std::string number_text(int n) { return n >= 0 ? " " + std::to_string(n) : std::to_string(n); }

}  // namespace common
