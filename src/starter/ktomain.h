// The selection form KTOMAIN. Without a command string it is the selection
// screen: ten configurations per page (rows Text1(0..9)), ten page buttons
// PageC1(0..9) and Exit (Command1); a digit or Enter picks a configuration, which
// is checked, passes the password gate and goes to the switch; Exit ends the
// program (status 0) without selecting anything. The same form
// carries the hidden status labels Label6, Label4 and Label5 and the hidden file
// list File1 that the switch uses. Unloading the form ends the program.
//
// Without a terminal the rows shown are written to standard output, one line
// each, whenever they are filled (never in a run with a command string); a line
// holding a whole number 0 to 99 picks that configuration (its page button, then
// its digit), "p" and a digit clicks that page button, "x" or the end of input
// clicks Exit; any other line is passed over.
#pragma once

#include <string>
#include <string_view>

#include "common/ktomod1.h"
#include "forms/form.h"
#include "starter/starter_state.h"

namespace starter {

// The background colour of the current configuration's row for a "HIbcolor"
// value: a colour name after blanks are cut and letters lower-cased; yellow (14)
// for a blank value or any other name.
int highlight_color(std::string_view value);

// Fills the ten rows for s.state.page_first: the number, ". " and the description
// of active entries, "This entry is NOT being used." for others when unused ones
// are shown; the current configuration's row on the highlight colour, its text
// white where the highlight is black like the text of the other rows; every row,
// page button and Exit hidden for a save or restore command.
void ktomod1_show_page_rows(Starter& s);

class Ktomain : public forms::Form {
 public:
  explicit Ktomain(Starter& s);

  forms::TextBox& row(int i) { return get<forms::TextBox>("Text1", i); }
  forms::CommandButton& page_button(int p) { return get<forms::CommandButton>("PageC1", p); }
  forms::CommandButton& exit_button() { return get<forms::CommandButton>("Command1"); }
  forms::Label& label(std::string_view name) { return get<forms::Label>(name); }
  forms::FileListBox& file1() { return get<forms::FileListBox>("File1"); }

  // Unloads the form as the first step of the program end: the Unload procedure
  // stores the position and leaves the ending to the end already under way.
  void unload_for_end();

  void ktomain_Text1_KeyDown(int index, int key_code, int shift);
  void ktomain_Text1_KeyUp(int index, int key_code, int shift);
  void ktomain_Text1_KeyPress(int index, int& ascii);
  void ktomain_PageC1_Click(int index);
  void ktomain_PageC1_KeyPress(int index, int& ascii);
  void ktomain_Command1_KeyPress(int& ascii);
  void ktomain_Command1_Click();

  void line_input(std::string_view line) override;
  void line_end() override;
  std::string line_prompt() const override;

 protected:
  void design() override;
  void on_load() override;                 // ktomain_form_load
  void on_unload(int& cancel) override;    // ktomain_form_unload
  void on_key_press(int& ascii) override;  // ktomain_form_keypress

 private:
  // The selection of configuration n, its steps under `trap`.
  void select(int n, common::Trap& trap);
  void refuse(std::string_view why);
  // A digit typed anywhere but in a row: the selection for page_first + digit.
  void forward_digit(int& ascii);

  Starter& s_;
  bool ending_ = false;
};

}  // namespace starter
