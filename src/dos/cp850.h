// Code page 850, the character set of every text inside the programs. Host
// names, environment values, arguments and the terminal are UTF-8; these convert
// at the border (iconv). upper() is the upper-casing the settings files and the
// path matching use: a-z and the accented small letters of code page 850.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Code page 850 bytes to UTF-8.
std::string to_utf8(std::string_view cp850);

// Code page 437 bytes (the ZIP format's character set for names not flagged as
// UTF-8) to UTF-8.
std::string cp437_to_utf8(std::string_view cp437);

// UTF-8 to code page 850. Characters without a code page 850 form, and bytes that
// are not valid UTF-8, become '?'.
std::string from_utf8(std::string_view utf8);

// The code page 850 form of a host text (UTF-8) when it has an exact one, one
// that converts back to the same bytes; nothing when a character has no code
// page 850 form or the bytes are not UTF-8. Such a host name is no DOS name.
std::optional<std::string> exact_from_utf8(std::string_view utf8);

// A program's command-line arguments (argv after the program name) in code
// page 850, each converted exactly: an argument with a character that code page
// 850 cannot hold (or bytes that are not UTF-8) would become "?", a wildcard in
// a pattern, so none is given for it. `unconvertible` is the position (from 1)
// of the first such argument, 0 when there is none.
struct Arguments {
  std::vector<std::string> texts;
  int unconvertible = 0;
};
Arguments exact_arguments(int argc, const char* const* argv);

// What a program says of such an argument, after its name and ": ".
std::string unconvertible_argument_text(int position);

// The text with each control character (below 0x20, and 0x7F) written as \xNN
// ("A\x0aB"), but those in `kept` (a line break), for output: no text from a
// file or the environment can drive the terminal.
std::string printable(std::string_view text, std::string_view kept = {});

// UTF-8 to code page 850 for showing a text that may have no exact form: each
// byte of a character without a code page 850 form, and each byte that is not
// UTF-8, is written as \xNN (two capital hex digits).
std::string escaped_from_utf8(std::string_view utf8);

char upper(char c);
std::string upper(std::string_view text);

// Lower-casing for a-z and the capitals of code page 850 that have small forms.
char lower(char c);
std::string lower(std::string_view text);

}  // namespace dos
