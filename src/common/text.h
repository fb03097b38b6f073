// Text tests shared by the programs.
#pragma once

#include <string_view>

namespace common {

// A text is blank when it does not compare greater than a text of 255 blanks,
// byte by byte (a text that matches the start of a longer one is the smaller):
// the empty text, blanks, and any text whose first character other than a blank
// lies below the blank.
bool is_blank(std::string_view text);

}  // namespace common
