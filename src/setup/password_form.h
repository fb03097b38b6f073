// The stored form of a configuration's password: one shift character followed by
// one stored character per password character. With the shift k = code of the
// shift character - base, a password character's code is the stored code - k -
// bias. The base and bias (0 to 255) are shared by everything that reads or
// writes the entries.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace setup {

struct PasswordKey {
  int base = 48;
  int bias = 10;
};

// The password as the starter compares it: typing is upper-cased, so small
// letters a to z stand for their capitals.
std::string typed_form(std::string_view password);

// Why a password (in its typed form) cannot be stored, or nothing when it can:
// the starter can match 2 to 144 characters with codes 33 to 122.
std::optional<std::string> password_problem(std::string_view password);

// Reads SWDPWDBASE or SWDPWDBIAS: a whole number from 0 to 255, the default when
// unset; nothing for any other value.
std::optional<int> key_part(const std::optional<std::string>& value, int default_value);

// The stored form, with a shift chosen so that every stored character is a
// printable byte that a settings line keeps (33 to 255, not 127); nothing when the
// key leaves no such shift.
std::optional<std::string> scramble(std::string_view password, PasswordKey key);

// The password a stored form holds; nothing when a character decodes outside 0-255.
std::optional<std::string> unscramble(std::string_view stored, PasswordKey key);

}  // namespace setup
