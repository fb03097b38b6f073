// The back-out form bc. Its load fills the sorted list "backout" with the
// back-out entries of section "CHG" of the Tweakpad settings file (in order of
// their numbers, stopping at the first empty one), sets the version line and
// places the form where the user left it ("BACKOUT"). "&Backout Changes" takes
// the locks on the Swapdesk data directory and the Tweakpad folder
// (common/run_lock.h: refused, it ends the program), refuses while a switch cut
// off in that data directory waits for the starter to complete it
// (starter/journal.h), copies every listed back-out file over its target file,
// asking after each failure whether to go on, and ends with a summary; "E&xit"
// and the control box unload the form, which stores its position (once it was
// shown) and ends the program.
//
// A back-out entry is a back-out file name, optionally followed by " --> " and a
// remark. The text after the first "." of the file's name (the last part of its
// path) is its back-out code; the key of that name in "CHG" holds the target's
// extension, or "$#%" for a target without one.
//
// Without a terminal the form writes its list lines to standard output once it
// is filled and reads lines: "b" clicks "&Backout Changes"; "x" or the end of
// input clicks "E&xit".
#pragma once

#include <string>
#include <string_view>

#include "backout/backout_state.h"
#include "forms/form.h"

namespace backout {

class Bc : public forms::Form {
 public:
  explicit Bc(Backout& b);

  // The list of back-out entries, the control named "backout". It takes as
  // many lines as a list box does; the load stops with a message beyond them.
  forms::ListBox& list() { return get<forms::ListBox>("backout"); }

  // Fills the list; false when listing stopped at an empty entry.
  bool bc_load_backout();
  // The restore of every listed line.
  void bc_Command1_Click();

  void line_input(std::string_view line) override;
  void line_end() override;
  std::string line_prompt() const override { return "b to back out the changes, x to exit: "; }

 protected:
  void design() override;
  void on_load() override;
  void on_unload(int& cancel) override;

 private:
  void bc_Form_Load();
  void bc_Form_Unload(int cancel);
  void Command2_Click();
  // While a cut-off switch's journal stands in the Swapdesk data directory, says
  // so and ends the program (status 1).
  void refuse_during_cut_switch();
  // Restores one list line: the empty text, or the text of the error question.
  std::string restore_line(std::string_view line);
  // Writes the list lines to standard output (line mode).
  void write_lines();
  // Ends the busy state of a restore: default pointer, form enabled again.
  void set_idle();

  Backout& b_;
};

}  // namespace backout
