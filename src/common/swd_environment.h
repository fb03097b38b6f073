// The environment variables that tell the starter and swdsetup where the
// Windows, Swapdesk and data directories are, who the user is and how passwords
// are stored: read in one place, each with its name, a variable that is unset
// read as empty. Each program checks the values itself and words its own
// messages; what both take alike is here:
//   - an empty SWDDATAPATH is the Swapdesk directory (SWDPATH);
//   - an empty SWDPWDBASE or SWDPWDBIAS keeps the default of PasswordKey.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dos/environment.h"

namespace common {

// One variable: its name, for the messages, and its value ("" when unset).
struct Variable {
  std::string_view name;
  std::string value;
};

struct SwdEnvironment {
  Variable win_path;       // SWDWINPATH
  Variable swd_path;       // SWDPATH
  Variable data_path;      // SWDDATAPATH
  Variable user;           // SWDUSER
  Variable password_base;  // SWDPWDBASE
  Variable password_bias;  // SWDPWDBIAS
};

SwdEnvironment read_swd_environment(const dos::Environment& env);

// The data directory the variables name, as given: SWDDATAPATH, else SWDPATH;
// empty when both are.
std::string named_data_dir(const SwdEnvironment& vars);

// SWDPWDBASE or SWDPWDBIAS: `fallback` when empty, else its whole number from 0
// to 255 (blanks around it allowed); nothing when it is not one.
std::optional<int> password_constant(const Variable& variable, int fallback);

}  // namespace common
