#include "common/text.h"

#include <string>

namespace common {

bool is_blank(std::string_view text) {
  static const std::string blanks(255, ' ');
  // char_traits<char> compares bytes as unsigned values.
  return !(text > std::string_view(blanks));
}

}  // namespace common
