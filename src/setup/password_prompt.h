// Asks for a new password. On a terminal it asks twice without echo and gives the
// password only when both answers agree; without a terminal it reads one line of
// standard input. A password with a character that code page 850 cannot hold
// gives nothing. The typed text is never written anywhere.
#pragma once

#include <optional>
#include <string>

#include "setup/setup.h"

namespace setup {

std::optional<std::string> ask_password(Context& ctx);

}  // namespace setup
