// The data directory: creates every missing directory of a path of the form
// drive letter, colon, backslash, names separated by backslashes, and leaves it
// current on its drive with that drive current. Errors are ignored and each step
// tested; a failure is reported with its code and text and ends the program
// (status 1).
#pragma once

#include <string>

#include "starter/starter_state.h"

namespace starter {

// True once the directory is current; does not return on a failure.
bool ktomod1_make_data_dir(Starter& s, std::string path);

}  // namespace starter
