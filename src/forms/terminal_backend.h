// The ncurses terminal: the 80 by 25 screen centred in the terminal, the DOS
// palette mapped onto the terminal's colours, frames in line characters, code
// page 850 shown as UTF-8, a request to enlarge a terminal smaller than 80 by 25,
// Shift reported where the terminal reports modifiers, mouse clicks, and the
// terminal restored on every way out (normal end, exec, SIGTERM, SIGHUP, crashes).
#pragma once

#include <memory>

#include "forms/backend.h"

namespace forms {

// The terminal backend, or nothing when standard input and output are not both
// terminals or the screen cannot be drawn on the terminal: TERM unset, empty or
// naming no terminfo entry, or an entry that cannot move the cursor ("dumb").
std::unique_ptr<Backend> make_terminal_backend();

// The backend a program uses: the terminal when the screen can be drawn on it,
// else line mode on the standard streams.
std::unique_ptr<Backend> make_default_backend();

}  // namespace forms
