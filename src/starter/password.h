// The password gate. A configuration's password is stored under "pwd" + n as one
// shift character followed by one character per password character: with
// k = code of the shift character - base, each password character is the code of
// its stored character - k - bias. A blank value, or one of 2 characters or
// fewer, means no password. The base and bias come from SWDPWDBASE and
// SWDPWDBIAS (StarterState::password_base and password_bias).
#pragma once

#include <optional>
#include <string_view>

#include "starter/starter_state.h"

namespace starter {

// Runs the switch when the selected configuration has no password, or after the
// dialog Pwd took the right one; returns when the password was not given.
void ktomod1_get_password(Starter& s);

// One stored character decoded with the shift k and the bias; nothing when its
// code falls outside 0 to 255.
std::optional<char> unscramble_char(char stored, int k, int bias);

// The base or the bias as given in the environment: a whole number from 0 to 255.
std::optional<int> parse_password_constant(std::string_view text);

}  // namespace starter
