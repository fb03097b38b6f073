/*
 * Takes a run from the command line to its end, which travels as a thrown ProgramEnd until
 * run_backout catches and returns it. main_main fills the shared Backout state in a fixed order,
 * each value built on the one before: folder, settings file, position file, then the form. Its
 * steps run under one Trap with a number each; when a step yields false, main_main just returns
 * and run_backout goes on to the event loop.
 */
#include "backout/main.h"

#include <algorithm>

#include "backout/bc.h"
#include "common/catalog.h"
#include "common/text.h"
#include "dos/cp850.h"
#include "dos/process.h"

namespace backout {

namespace {

constexpr std::string_view kLineBreak = "\r\n";
constexpr std::string_view kExample = "EXAMPLE:  BACKOUT.EXE C:\\TWPD3  ";
constexpr std::string_view kSpecifyPath =
    "You must specify the path for Tweakpad, including drive, on the command line.";
constexpr std::string_view kListName = "BACKOUT";

// Shows a start-up refusal and ends the program with status 1.
[[noreturn]] void refuse(Backout& b, common::Trap& trap, std::int32_t line,
                         const std::string& message) {
  // The result is not looked at: the program ends with status 1 whether or not the box could be
  // shown.
  trap.step(line, [&] { b.rt.ui.msgbox(message, forms::kOkOnly); });
  common::ktomod1_end_program(b.rt, 1);
}

}  // namespace

void main_main(Backout& b, std::string_view command_line) {
  common::Trap trap(b.rt, "main_main");
  std::string path;
  if (!trap.step(2, [&] { path = dos::command_text(command_line); })) return;
  if (path.empty()) {
    refuse(b, trap, 2,
           "The Tweakpad path was not specified.  " + std::string(kSpecifyPath) +
               std::string(kLineBreak) + std::string(kExample));
  }
  b.tweakpad_path = common::with_backslash(path);
  bool valid = false;
  if (!trap.step(4, [&] { valid = b.rt.fs.has_ordinary_file(b.tweakpad_path); })) return;
  if (!valid) {
    refuse(b, trap, 4,
           "The specified Tweakpad path, " + b.tweakpad_path + ", is not valid.  " +
               std::string(kSpecifyPath) + std::string(kLineBreak) + std::string(kExample));
  }
  // Plain joining needs the closing backslash added above: C:\TWPD3 gives C:\TWPD3\TWPD.INI.
  b.settings_path = b.tweakpad_path + std::string(common::catalog::kTweakpadFile);
  // Set before the form is loaded, so that its position keys are looked up in the Tweakpad
  // settings file from the start.
  b.rt.position_file = b.settings_path;
  b.rt.position_section = common::catalog::kBackoutSetupSection;
  if (!trap.step(6, [&] { b.bc->load(); })) return;
  bool listed = false;
  if (!trap.step(7, [&] {
        auto& list = b.bc->get<forms::ListBox>(kListName);
        listed = list.count() > 0;
        if (listed) {
          // Index 0 exists only in a list with lines, and it is chosen before show so that the
          // form appears with its highlight.
          list.selected_index = 0;
          b.bc->show();
        }
      }))
    return;
  if (listed) return;
  refuse(b, trap, 8,
         "There are no backout files available.  Unable to backout 'Tweakpad' changes.");
}

common::ProgramEnd run_backout(Backout& b, std::string_view command_line) {
  // Two levels are needed: the inner handler itself throws ProgramEnd, and a handler beside it on
  // the same try would not catch that.
  try {
    try {
      main_main(b, command_line);
      b.rt.ui.run();
      common::ktomod1_end_program(b.rt);
    } catch (const forms::InputEnded&) {
      // The terminal is gone: the run ends as any other, with status 1.
      common::ktomod1_end_program(b.rt, 1);
    }
  } catch (const common::ProgramEnd& end) {
    return end;
  }
}

}  // namespace backout
