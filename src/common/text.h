// Text tests and number texts shared by the programs.
#pragma once

#include <string>
#include <string_view>

namespace common {

// A text is blank when it does not compare greater than a text of 255 blanks,
// byte by byte (a text that matches the start of a longer one is the smaller):
// the empty text, blanks, and any text whose first character other than a blank
// lies below the blank.
bool is_blank(std::string_view text);

// Whether a text compares greater than a text of one blank, byte by byte: its
// first character lies above the blank, or it is longer and begins with one. An
// empty text, a blank or one that begins with a control character does not.
bool above_blank(std::string_view text);

// A directory path as the programs hold it: with a backslash added unless it
// ends in one.
std::string with_backslash(std::string path);

// A whole number as the messages write it: one leading blank unless negative
// (" 53", "-1").
std::string number_text(int n);

}  // namespace common
