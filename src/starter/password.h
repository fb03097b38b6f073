// The password gate. A configuration's password is stored under "pwd" + n as one
// shift character followed by one character per password character: with
// k = code of the shift character - base, each password character is the code of
// its stored character - k - bias. A blank value, or one of 2 characters or
// fewer, means no password. The base and bias come from SWDPWDBASE and
// SWDPWDBIAS (StarterState::password_key).
#pragma once

#include "starter/starter_state.h"

namespace starter {

// Runs the switch when the selected configuration has no password, or after the
// dialog Pwd took the right one; returns when the password was not given.
void ktomod1_get_password(Starter& s);

}  // namespace starter
