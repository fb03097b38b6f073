// The configuration switch: saves the configuration in place when it asks for
// it, copies the selected one back, records it as current and reboots when asked.
// Every path ends the program (ProgramEnd), or hands over to REBOOT.COM; it
// returns only when an unexpected error was answered with neither Retry nor Ignore.
#pragma once

#include "starter/starter_state.h"

namespace starter {

void ktomod1_process_selection(Starter& s);

}  // namespace starter
