// The back-out utility's start-up. main_main takes the command line (the
// Tweakpad folder), checks it, loads the form bc and shows it with its first
// line highlighted, or explains why there is nothing to do and ends the program
// (status 1). run_backout is the whole program for main() and for tests: it
// serves the form's events until the program ends and returns that end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "backout/backout_state.h"
#include "common/ktomod1.h"

namespace backout {

void main_main(Backout& b, std::string_view command_line);

common::ProgramEnd run_backout(Backout& b, std::string_view command_line);

}  // namespace backout
