// The stored form of a configuration's password: one shift character followed by
// one stored character per password character. With the shift k = code of the
// shift character - base, a password character's code is the stored code - k -
// bias. The base and bias (0 to 255, SWDPWDBASE and SWDPWDBIAS) are shared by
// everything that reads or writes the entries.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace common {

struct PasswordKey {
  int base = 48;
  int bias = 10;
};

// The base or the bias as given in the environment: a whole number from 0 to 255,
// blanks around it allowed.
std::optional<int> parse_password_constant(std::string_view text);

// One stored character decoded with the shift k and the bias; nothing when its
// code falls outside 0 to 255.
std::optional<char> unscramble_char(char stored, int k, int bias);

// The password as the starter compares it: typing is upper-cased, so small
// letters a to z stand for their capitals.
std::string typed_form(std::string_view password);

// Why a password (in its typed form) cannot be stored, or nothing when it can:
// the starter can match 2 to 144 characters with codes 33 to 122.
std::optional<std::string> password_problem(std::string_view password);

// The stored form, with the shift nearest 0 for which every stored character is a
// byte that a settings line keeps (33 to 255, not 127); nothing when the key
// leaves no such shift.
std::optional<std::string> scramble(std::string_view password, PasswordKey key);

}  // namespace common
