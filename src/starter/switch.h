// The configuration switch: saves the configuration in place when it asks for
// it, copies the selected one back, records it as current and reboots when asked.
// Neither the save nor the restore takes or puts back one of the data
// directory's own files (common/own_files.h): the switch manages those itself.
// Every path ends the program (ProgramEnd), or hands over to REBOOT.COM; it
// returns only when an unexpected error was answered with neither Retry nor Ignore.
#pragma once

#include "starter/starter_state.h"

namespace starter {

void ktomod1_process_selection(Starter& s);

// Completes a switch that a run cut off (the switch journal records it): rolls a
// staged save's commit forward, or restores the target of a restore under way
// and records it as current, without a status display and without the reboot
// decision. Runs before anything else reads or saves a configuration. Returns
// true when nothing was under way or it is completed; false when an error was
// answered with neither Retry nor Ignore (the record then stands). A journal
// that cannot be read is reported as a File Error naming it, and the program
// ends (status 1).
bool ktomod1_complete_switch(Starter& s);

}  // namespace starter
