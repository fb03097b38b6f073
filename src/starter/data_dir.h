// The data directory: creates every missing directory of a path, taken as the
// platform takes it (a path without a drive is on the current drive, one without
// a backslash after the colon in that drive's current directory), and leaves it
// current on its drive with that drive current. Errors are ignored and each step
// tested; a failure is reported with its code and text and ends the program
// (status 1).
#pragma once

#include <string>
#include <string_view>

#include "starter/starter_state.h"

namespace starter {

// The directory's full path with a trailing backslash, once it is current;
// does not return on a failure.
std::string ktomod1_make_data_dir(Starter& s, std::string_view path);

}  // namespace starter
