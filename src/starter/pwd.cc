/*
 * Builds the password dialog and checks what is typed into it. Each key passes through the text
 * box's key handler, which keeps the real characters in StarterState and hands the box only
 * asterisks. Enter and the Process button share one check, which either closes the dialog with
 * password_ok set or counts a wrong try and reacts to the count. Line input is fed through the
 * same key handler.
 */
#include "starter/pwd.h"

#include "common/ktomod1.h"
#include "forms/backend.h"

namespace starter {

Pwd::Pwd(Starter& s) : forms::Form(s.rt.ui, "Pwd"), s_(s) {}

void Pwd::design() {
  caption = "Password Check";
  top = 3;
  left = 15;
  height = 12;
  width = 47;
  add<forms::Label>("Label1", -1, 1, 1, 1, 42).caption = "Enter Password:";
  auto& box = add<forms::TextBox>("Text1", -1, 2, 1, 3, 43);
  box.framed = true;
  box.key_press = [this](int& ascii) { pwd_Text1_KeyPress(ascii); };
  auto& process = add<forms::CommandButton>("ProcessC1", -1, 5, 1, 3, 30);
  process.caption = "Process";
  process.click = [this] { pwd_processc1_click(); };
  auto& cancel = add<forms::CommandButton>("CancelC1", -1, 5, 31, 3, 13);
  cancel.caption = "Cancel";
  cancel.click = [this] { pwd_CancelC1_Click(); };
  auto& error_line = add<forms::Label>("Label2", -1, 8, 1, 2, 43);
  error_line.fore_color = forms::kLightRed;
  error_line.reports = true;
}

void Pwd::on_load() {
  common::Trap trap(s_.rt, "pwd_form_load");
  trap.step(1, [&] { s_.state.entered_password.clear(); });
}

// Changes the key in place: the caller gets '*' for an accepted character and 0 for one to be
// dropped. Codes 33 to 122 are accepted, so a space (32) or '{' (123) is not; 'a' (97) is
// collected as 'A' (65).
void Pwd::pwd_Text1_KeyPress(int& ascii) {
  common::Trap trap(s_.rt, "pwd_Text1_KeyPress");
  const int c = ascii;
  trap.step(1, [&] {
    if (c >= 33 && c <= 122) {
      s_.state.entered_password += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
      ascii = '*';
    } else if (c == forms::kKeyBack) {
      // The key itself is left unchanged, so the box removes an asterisk as the collected text
      // loses a character.
      if (!s_.state.entered_password.empty()) s_.state.entered_password.pop_back();
    } else {
      ascii = 0;
      if (c == forms::kKeyReturn) pwd_processc1_click();
    }
  });
}

void Pwd::pwd_processc1_click() {
  common::Trap trap(s_.rt, "pwd_processc1_click");
  StarterState& st = s_.state;
  bool right = false;
  if (!trap.step(1, [&] {
        right = st.entered_password == st.password_text;
        if (right) {
          st.password_ok = true;
          unload();
        }
      }) ||
      right)
    return;
  if (!trap.step(2, [&] {
        // The count lives in StarterState, not in the form, so closing and reopening the dialog
        // does not reset it.
        ++st.password_tries;
        st.entered_password.clear();
      }))
    return;
  if (!trap.step(3, [&] {
        box().text.clear();
        box().set_focus();
      }))
    return;
  trap.step(4, [&] { wrong_try(); });
}

void Pwd::wrong_try() {
  auto& error_line = get<forms::Label>("Label2");
  switch (s_.state.password_tries) {
    case 1:
      error_line.set_caption("Invalid password entered.  You get two more trys.");
      refresh();
      beeps(1);
      break;
    case 2:
      error_line.set_caption("Invalid password entered.  You get one more try.");
      refresh();
      beeps(2);
      break;
    // Reached from the third wrong try on, since the count is not reset here; a later dialog
    // closes after a single wrong try.
    default:
      beeps(3);
      ++s_.rt.failures;
      s_.rt.ui.msgbox("Invalid password entered, ACCESS DENIED.", forms::kOkOnly);
      unload();
  }
}

void Pwd::beeps(int count) {
  for (int i = 0; i < count; ++i) s_.rt.ui.beep();
}

void Pwd::pwd_CancelC1_Click() {
  common::Trap trap(s_.rt, "pwd_CancelC1_Click");
  trap.step(1, [&] { unload(); });
}

void Pwd::line_input(std::string_view line) {
  for (char ch : line) {
    // A carriage return within the line runs the check and may close the dialog, after which the
    // box must not be touched.
    if (!loaded()) return;
    int ascii = static_cast<unsigned char>(ch);
    pwd_Text1_KeyPress(ascii);
    if (ascii != 0 && loaded()) box().type(ascii);
  }
  if (!loaded()) return;
  int enter = forms::kKeyReturn;
  pwd_Text1_KeyPress(enter);
}

void Pwd::line_end() { pwd_CancelC1_Click(); }

}  // namespace starter
