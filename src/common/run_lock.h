// The lock a program takes on the directory whose files it is about to change, so
// that two Swapdesk programs never change the same files at once. A second run
// waits for the first to finish (dos::kLockWait); when it has not finished by
// then, the second says that the directory is in use and ends with status 1,
// having changed nothing.
#pragma once

#include <string>
#include <string_view>

#include "common/runtime.h"
#include "dos/dir_lock.h"

namespace common {

// Takes the lock on the DOS directory `dir` (as the user knows it, e.g.
// "C:\SWAPDESK\"). When another program keeps it, shows run_lock_message in a
// message box and ends the program (status 1). A directory that cannot be opened
// throws dos::Error.
dos::DirLock take_run_lock(Runtime& rt, std::string_view dir);

// "<dir> is in use by another Swapdesk program.  Try again when it has finished."
std::string run_lock_message(std::string_view dir);

}  // namespace common
