// The starter's start-up and command dispatch. main_main checks SWDWINPATH and
// SWDPATH, settles the data directory and the settings file, takes the data
// directory's lock (a second run waits, then refuses), records the user,
// completes a switch that an earlier run was cut off in, shows the splash, reads
// the hundred "Active" entries and "SWD_CURRENT", and
// then either shows the selection screen (no command) and returns, or carries
// out the command string: a switch character, a number and an action letter
// (S save, R restore the current one, P switch, any other: switch after the
// password). Every other way out ends the program through ktomod1_end_program,
// with status 1 after a refusal or a failed check.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/ktomod1.h"
#include "dos/environment.h"
#include "starter/starter_state.h"

namespace starter {

void main_main(Starter& s, const dos::Environment& env, std::string_view command_tail);

// One whole run: main_main, then the event loop while a form is shown, until
// the program ends; returns how it ended, with the lock given back.
common::ProgramEnd run_starter(Starter& s, const dos::Environment& env, std::string_view command_tail);


}  // namespace starter
