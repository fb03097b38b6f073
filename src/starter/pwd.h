// The modal password dialog Pwd. Text1 collects the typed password upper-cased
// in StarterState::entered_password and shows one asterisk per character; Enter
// or Process checks it. A right password sets password_ok and closes the dialog;
// a wrong one counts in password_tries (over the whole run): the first two show
// a warning and beep, the third and every later one beep three times, show
// ACCESS DENIED and close the dialog; a run that denied access ends with status 1.
// Cancel closes it. What is typed is never shown, written or stored anywhere else.
//
// Without a terminal the dialog reads one line and types it character by
// character through Text1's KeyPress, then Enter; the end of input is Cancel.
#pragma once

#include <string>
#include <string_view>

#include "forms/form.h"
#include "starter/starter_state.h"

namespace starter {

class Pwd : public forms::Form {
 public:
  explicit Pwd(Starter& s);

  void pwd_Text1_KeyPress(int& ascii);
  void pwd_processc1_click();
  void pwd_CancelC1_Click();

  void line_input(std::string_view line) override;
  void line_end() override;
  std::string line_prompt() const override { return "password: "; }
  bool line_secret() const override { return true; }

 protected:
  void design() override;
  void on_load() override;  // pwd_form_load

 private:
  void wrong_try();
  void beeps(int count);
  forms::TextBox& box() { return get<forms::TextBox>("Text1"); }

  Starter& s_;
};

}  // namespace starter
