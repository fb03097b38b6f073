#include "starter/ktomain.h"

#include <optional>
#include <string>

#include "common/catalog.h"
#include "common/ini.h"
#include "common/moveform.h"
#include "common/version.h"
#include "dos/cp850.h"
#include "dos/error.h"
#include "forms/backend.h"
#include "starter/opening.h"
#include "starter/password.h"

namespace starter {

namespace catalog = common::catalog;

namespace {

constexpr int kPlainBack = forms::kWhite;
constexpr int kPlainFore = forms::kBlack;

// active[n], with the run-time error of a subscript outside 0 to 99.
std::int16_t active_at(const StarterState& st, int n) {
  if (n < 0 || n >= static_cast<int>(st.active.size())) throw dos::Error(dos::kSubscriptOutOfRange);
  return st.active[n];
}

std::string page_caption(int p) { return "Page " + std::to_string(p); }

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// A line, its leading blanks cut, that is a whole number 0 to 99 but for trailing blanks.
std::optional<int> config_number(std::string_view line) {
  line = line.substr(0, line.find_last_not_of(' ') + 1);
  if (line.empty()) return std::nullopt;
  int n = 0;
  for (const char c : line) {
    if (!is_digit(c)) return std::nullopt;
    n = n * 10 + (c - '0');
    if (n > 99) return std::nullopt;
  }
  return n;
}

void fill_row(Starter& s, int i) {
  StarterState& st = s.state;
  Ktomain& form = *s.ktomain;
  const int n = st.page_first + i;
  const std::string t = std::to_string(n);
  if (st.save_request || st.restore_current) {
    common::ignore_errors([&] { form.row(i).visible = false; });
    common::ignore_errors([&] { form.page_button(i).visible = false; });
    common::ignore_errors([&] { form.exit_button().visible = false; });
    return;
  }
  common::ignore_errors([&] {
    forms::TextBox& row = form.row(i);
    row.back_color = n == st.current_config ? st.highlight_color : kPlainBack;
    // A highlight in the text's own colour would hide the text.
    row.fore_color = row.back_color == kPlainFore ? kPlainBack : kPlainFore;
  });
  common::ignore_errors([&] {
    forms::TextBox& row = form.row(i);
    if (active_at(st, n) != 0) {
      const std::string text =
          common::ini_getini_str(s.rt, catalog::kSetupSection, catalog::swd_txt_key(n), st.settings_path);
      row.text = is_blank(text) ? t + ". " : t + ". " + text;
      row.visible = true;
    } else if (st.show_unused) {
      row.text = t + ". " + "This entry is NOT being used.";
      row.visible = true;
    } else {
      row.visible = false;
    }
  });
}

// Without a terminal the rows shown are the screen: one line each.
void write_rows(Starter& s) {
  for (int i = 0; i < 10; ++i) {
    common::ignore_errors([&] {
      const forms::TextBox& row = s.ktomain->row(i);
      if (row.visible) s.rt.ui.write_out(row.text + "\n");
    });
  }
}

}  // namespace

int highlight_color(std::string_view value) {
  if (is_blank(value)) return forms::kYellow;
  const auto first = value.find_first_not_of(' ');
  const auto last = value.find_last_not_of(' ');
  const std::string name = dos::lower(value.substr(first, last - first + 1));
  static const std::pair<std::string_view, int> kColors[] = {
      {"black", forms::kBlack},    {"red", forms::kLightRed},         {"green", forms::kLightGreen},
      {"yellow", forms::kYellow},  {"blue", forms::kLightBlue},       {"magenta", forms::kLightMagenta},
      {"cyan", forms::kLightCyan}, {"white", forms::kWhite},
  };
  for (const auto& [colour, number] : kColors) {
    if (name == colour) return number;
  }
  return forms::kYellow;
}

void ktomod1_show_page_rows(Starter& s) {
  for (int i = 0; i < 10; ++i) fill_row(s, i);
  // A run with a command string shows no selection screen.
  if (s.rt.ui.line_mode() && !s.state.from_command) write_rows(s);
}

Ktomain::Ktomain(Starter& s) : forms::Form(s.rt.ui, "KTOMAIN"), s_(s) {}

void Ktomain::design() {
  caption = "Select Windows Configuration";
  top = 0;
  left = 3;
  height = 25;
  width = 74;
  // Focus order: the rows, the page buttons, then Exit.
  for (int i = 0; i < 10; ++i) {
    auto& row = add<forms::TextBox>("Text1", i, 1 + 4 * (i % 5), i < 5 ? 2 : 34, 4, 26);
    row.framed = true;
    row.multi_line = true;
    row.scroll_bar = true;
    row.key_down = [this, i](int key_code, int shift) { ktomain_Text1_KeyDown(i, key_code, shift); };
    row.key_up = [this, i](int key_code, int shift) { ktomain_Text1_KeyUp(i, key_code, shift); };
    row.key_press = [this, i](int& ascii) { ktomain_Text1_KeyPress(i, ascii); };
  }
  for (int p = 0; p < 10; ++p) {
    auto& button = add<forms::CommandButton>("PageC1", p, 1 + 2 * p, 61, 2, 10);
    button.caption = std::to_string(p);
    button.click = [this, p] { ktomain_PageC1_Click(p); };
    button.key_press = [this, p](int& ascii) { ktomain_PageC1_KeyPress(p, ascii); };
  }
  auto& exit = add<forms::CommandButton>("Command1", -1, 21, 53, 2, 18);
  exit.caption = "E&xit";
  exit.click = [this] { ktomain_Command1_Click(); };
  exit.key_press = [this](int& ascii) { ktomain_Command1_KeyPress(ascii); };
  add<forms::Label>("Label1", -1, 21, 2, 1, 51).reports = true;
  add<forms::Label>("Label3", -1, 22, 2, 1, 51);
  auto& heading = add<forms::Label>("Label6", -1, 3, 2, 2, 58);
  heading.visible = false;
  heading.back_color = forms::kLightCyan;
  heading.centred = true;
  add<forms::Label>("Label4", -1, 5, 2, 2, 58).visible = false;
  add<forms::Label>("Label5", -1, 7, 2, 2, 58).visible = false;
  auto& files = add<forms::FileListBox>("File1", -1, 8, 25, 6, 12, s_.rt.fs);
  files.visible = false;
  files.pattern = "*.*";
}

void Ktomain::on_load() {
  StarterState& st = s_.state;
  common::Trap trap(s_.rt, "ktomain_form_load");
  if (!trap.step(1, [&] { st.shift_down = false; })) return;
  if (!trap.step(2, [&] {
        st.show_unused = st.current_config < 0 ||
                         common::ini_getini_val(s_.rt, catalog::kSetupSection,
                                                catalog::visible_key(st.current_config),
                                                catalog::kVisibleDefault, st.settings_path) == 1;
      }))
    return;
  if (!trap.step(3, [&] {
        st.highlight_color = highlight_color(common::ini_getini_str(
            s_.rt, catalog::kSetupSection, catalog::kHighlightColor, st.settings_path));
      }))
    return;
  if (!trap.step(4, [&] { page_button(st.page).caption = page_caption(st.page); })) return;
  if (!trap.step(5, [&] { ktomod1_show_page_rows(s_); })) return;
  if (!trap.step(6, [&] { label("Label3").set_caption(common::version_title("Swapdesk")); }))
    return;
  if (!trap.step(7, [&] { common::moveform_moveform_pos(s_.rt, *this, catalog::kSelectionForm); }))
    return;
  trap.step(8, [&] { s_.opening->unload(); });
}

void Ktomain::unload_for_end() {
  ending_ = true;
  unload();
  ending_ = false;
}

void Ktomain::on_unload(int& cancel) {
  (void)cancel;
  common::Trap trap(s_.rt, "ktomain_form_unload");
  if (!trap.step(1, [&] { common::moveform_writeform_pos(s_.rt, *this, catalog::kSelectionForm); }))
    return;
  if (!ending_) trap.step(2, [&] { common::ktomod1_end_program(s_.rt); });
}

void Ktomain::ktomain_Text1_KeyDown(int, int, int shift) {
  common::Trap trap(s_.rt, "ktomain_Text1_KeyDown");
  trap.step(1, [&] { s_.state.shift_down = (shift & forms::kShift) != 0; });
}

void Ktomain::ktomain_Text1_KeyUp(int, int, int) {
  common::Trap trap(s_.rt, "ktomain_Text1_KeyUp");
  trap.step(1, [&] { s_.state.shift_down = false; });
}

void Ktomain::ktomain_Text1_KeyPress(int index, int& ascii) {
  const int c = ascii;
  ascii = 0;  // the rows' text never changes by typing
  common::Trap trap(s_.rt, "ktomain_Text1_KeyPress");
  if (c == forms::kKeyReturn) {
    select(s_.state.page_first + index, trap);
  } else if (is_digit(c)) {
    select(s_.state.page_first + (c - '0'), trap);
  }
}

void Ktomain::select(int n, common::Trap& trap) {
  StarterState& st = s_.state;
  if (!trap.step(1, [&] {
        common::ini_writeini_val(s_.rt, catalog::kSetupSection, catalog::kShiftKey,
                                 st.shift_down ? "-1" : "0", st.settings_path);
      }))
    return;
  if (!trap.step(2, [&] {
        st.selected_config = static_cast<std::int16_t>(n);
        st.selected_text = std::to_string(n);
      }))
    return;
  bool refused = false;
  if (!trap.step(3, [&] {
        if (active_at(st, n) == 0) {
          refused = true;
          refuse("Selected configuration does NOT exist");
        }
      }) ||
      refused)
    return;
  if (!trap.step(4, [&] {
        if (common::ini_getini_val(s_.rt, catalog::kSetupSection, catalog::osgi_key(st.selected_text),
                                   catalog::kOsgiDefault, st.settings_path) == 1) {
          refused = true;
          s_.rt.ui.msgbox(
              "Unable to do a Restore as selected configuration is a Reload Groups only.  This "
              "configuration can only be restored from Windows (ZADADOR or VOROVAZO).",
              forms::kOkOnly);
          refuse("Selected configuration is a Reload Groups only");
        }
      }) ||
      refused)
    return;
  trap.step(5, [&] { ktomod1_get_password(s_); });
}

void Ktomain::refuse(std::string_view why) {
  label("Label1").set_caption(why);
  s_.rt.ui.beep();
}

void Ktomain::ktomain_PageC1_Click(int index) {
  StarterState& st = s_.state;
  common::ignore_errors([&] { page_button(st.page).caption = std::to_string(st.page); });
  common::ignore_errors([&] {
    st.page = static_cast<std::int16_t>(index);
    st.page_first = static_cast<std::int16_t>(index * 10);
  });
  common::ignore_errors([&] { page_button(index).caption = page_caption(index); });
  common::ignore_errors([&] { ktomod1_show_page_rows(s_); });
}

void Ktomain::forward_digit(int& ascii) {
  const int c = ascii;
  ascii = 0;
  if (!is_digit(c)) return;
  int key = c;
  common::ignore_errors([&] { ktomain_Text1_KeyPress(c - '0', key); });
}

void Ktomain::ktomain_PageC1_KeyPress(int, int& ascii) { forward_digit(ascii); }

void Ktomain::ktomain_Command1_KeyPress(int& ascii) { forward_digit(ascii); }

void Ktomain::on_key_press(int& ascii) { forward_digit(ascii); }

// Whatever the current configuration is: one that cannot be selected (not in
// use, Reload Groups only, behind a password the user does not know) must not
// keep the user on this screen.
void Ktomain::ktomain_Command1_Click() { common::ktomod1_end_program(s_.rt); }

void Ktomain::line_input(std::string_view line) {
  const auto start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return;
  line.remove_prefix(start);
  const char c = dos::lower(line[0]);
  if (const auto n = config_number(line)) {
    // As a user picks it: its page, then its digit.
    if (*n / 10 != s_.state.page) page_button(*n / 10).press();
    handle_event(forms::Event::character(static_cast<unsigned char>('0' + *n % 10)));
  } else if (c == 'p' && line.size() > 1 && is_digit(line[1])) {
    page_button(line[1] - '0').press();
  } else if (c == 'x') {
    exit_button().press();
  }
}

std::string Ktomain::line_prompt() const { return "configuration number, p<digit> for a page, x to exit: "; }

void Ktomain::line_end() {
  exit_button().press();
  // Only a disabled Exit comes back; no more input will come, so the run ends.
  common::ktomod1_end_program(s_.rt, 1);
}

}  // namespace starter
