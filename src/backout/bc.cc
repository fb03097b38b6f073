#include "backout/bc.h"

#include <cstdint>
#include <optional>

#include "backout/copy_files.h"
#include "dos/signal_hold.h"
#include "common/catalog.h"
#include "common/ini.h"
#include "common/ktomod1.h"
#include "common/moveform.h"
#include "common/run_lock.h"
#include "common/text.h"
#include "common/version.h"
#include "dos/error.h"
#include "starter/journal.h"

namespace backout {

namespace {

namespace catalog = common::catalog;
using common::above_blank;
using common::number_text;

constexpr std::string_view kRemark = " --> ";

constexpr std::string_view kCapacityMessage =
    "The backout files listbox has reached its capacity limit, backout files listbox fill "
    "process has stopped.";

std::string unknown_file(std::string_view file) {
  return "Unknown back-out filename: " + std::string(file) + ".";
}

// A message box whose own failure is passed over (the answer is then 0).
int ask(forms::Ui& ui, std::string_view text, int style, std::string_view title = {}) {
  int answer = 0;
  common::ignore_errors([&] { answer = ui.msgbox(text, style, title); });
  return answer;
}

}  // namespace

Bc::Bc(Backout& b) : forms::Form(b.rt.ui, "bc"), b_(b) {}

void Bc::design() {
  caption = "Backout 'Tweakpad' Changes";
  top = 2;
  left = 8;
  height = 21;
  width = 65;
  control_box = true;
  back_color = forms::kWhite;
  fore_color = forms::kBlack;
  add<forms::Label>("Label1", -1, 0, 0, 2, 63).caption =
      "Restores the files that Tweakpad saved before it changed them.";
  add<forms::Label>("Label2", -1, 2, 0, 2, 63).caption = "Select backout files to restore:";
  auto& entries = add<forms::ListBox>("backout", -1, 3, 0, 12, 63);
  entries.sorted = true;
  auto& restore = add<forms::CommandButton>("Command1", -1, 15, 0, 3, 40);
  restore.caption = "&Backout Changes";
  restore.click = [this] { bc_Command1_Click(); };
  auto& exit = add<forms::CommandButton>("Command2", -1, 15, 40, 3, 23);
  exit.caption = "E&xit";
  exit.click = [this] { Command2_Click(); };
  // One row: the form's inside ends with row 18, and a second row would lie on
  // the frame.
  add<forms::Label>("Label3", -1, 18, 0, 1, 62);
}

void Bc::on_load() {
  bc_Form_Load();
  if (ui().line_mode()) write_lines();
}

void Bc::on_unload(int& cancel) { bc_Form_Unload(cancel); }

void Bc::bc_Form_Load() {
  common::Trap trap(b_.rt, "bc_Form_Load");
  if (!trap.step(1, [&] { bc_load_backout(); })) return;
  if (!trap.step(2, [&] {
        get<forms::Label>("Label3").set_caption(common::version_title("Tweakpad"));
      }))
    return;
  trap.step(3, [&] { common::moveform_moveform_pos(b_.rt, *this, catalog::kBackoutForm); });
}

bool Bc::bc_load_backout() {
  common::Trap trap(b_.rt, "bc_load_backout");
  std::int16_t count = 0;
  if (!trap.step(1, [&] {
        count = common::ini_getini_val(b_.rt, catalog::kChgSection, catalog::kBackoutNum,
                                      catalog::kBackoutNumDefault, b_.settings_path);
      }))
    return true;
  for (int n = 0; n < count; ++n) {
    std::string entry;
    if (!trap.step(2, [&] {
          entry = common::ini_getini_str(b_.rt, catalog::kChgSection, catalog::backout_key(n),
                                         b_.settings_path);
        }))
      return true;
    if (!above_blank(entry)) return false;
    bool added = false;
    if (!trap.step(3, [&] { added = list().add_item(entry); })) return true;
    if (!added) {
      trap.step(4, [&] { ui().msgbox(kCapacityMessage, forms::kOkOnly); });
      return true;
    }
  }
  return true;
}

void Bc::bc_Command1_Click() {
  common::Trap trap(b_.rt, "bc_Command1_Click");
  if (!trap.step(1, [&] { ui().set_mouse_pointer(forms::kBusyPointer); })) return;
  if (!trap.step(2, [&] { enabled = false; })) return;
  // No other Swapdesk program changes the Tweakpad folder's files, nor switches
  // the Windows files, meanwhile: the Swapdesk lock first, as the starter and
  // swdsetup take only that one. One folder for both is locked once: a second
  // lock of it would wait for the first.
  std::optional<dos::DirLock> swapdesk_lock, lock;
  if (!trap.step(3, [&] {
        const bool swapdesk = !b_.swapdesk_dir.empty() && b_.rt.fs.dir_exists(b_.swapdesk_dir);
        if (swapdesk && b_.rt.fs.host_path(b_.swapdesk_dir) != b_.rt.fs.host_path(b_.tweakpad_path))
          swapdesk_lock.emplace(common::take_run_lock(b_.rt, b_.swapdesk_dir));
        lock.emplace(common::take_run_lock(b_.rt, b_.tweakpad_path));
        if (swapdesk) refuse_during_cut_switch();
      }))
    return;
  // From here on a failing step is passed over; the tests below decide.
  forms::ListBox& lines = list();
  const int total = lines.count();
  int failed = 0;
  for (int i = 0; i < total; ++i) {
    std::string error;
    {
      // Ctrl-C, a closed terminal or a kill without -9 waits for the file under
      // way, then ends the run: no copy is left half made beside its target.
      const dos::SignalHold hold;
      error = restore_line(lines.item(i));
    }
    if (dos::SignalHold::arrived()) common::ktomod1_end_program(b_.rt, 1);
    if (error.empty()) continue;
    ++failed;
    // A line not backed out ends the run with status 1, whatever the answer.
    ++b_.rt.failures;
    if (ask(ui(), error + "  Do you wish to continue?", forms::kYesNo | forms::kQuestion,
            "Back-Out Error") == forms::kNo) {
      set_idle();
      return;
    }
  }
  // The summary waits for the user, others need not.
  lock.reset();
  swapdesk_lock.reset();
  ask(ui(),
      "Backed out" + number_text(total - failed) + " files successfully.  Unable to backout" +
          number_text(failed) + " files.",
      forms::kOkOnly);
  set_idle();
}

void Bc::refuse_during_cut_switch() {
  // The starter's next run would complete the switch over the files put back.
  const auto journal = starter::standing_journal(b_.rt.fs, b_.swapdesk_dir);
  if (!journal) return;
  ui().msgbox("A cut-off switch is not complete yet (" + *journal +
                  ").  Run DSWSTRT, which completes it, then try again.",
              forms::kOkOnly);
  common::ktomod1_end_program(b_.rt, 1);
}

std::string Bc::restore_line(std::string_view line) {
  const std::string_view file = line.substr(0, line.find(kRemark));
  // The name's own dot: the folders on the path may have dots in their names too.
  const std::size_t name = file.rfind('\\');
  const std::size_t dot = file.find('.', name == std::string_view::npos ? 0 : name + 1);
  if (dot == std::string_view::npos) return unknown_file(file);
  std::string extension;
  common::ignore_errors([&] {
    extension = common::ini_getini_str(b_.rt, catalog::kChgSection, file.substr(dot + 1), b_.settings_path);
  });
  if (!above_blank(extension)) return unknown_file(file);
  const std::string target = extension == catalog::kNoExtension
                                 ? std::string(file.substr(0, dot))
                                 : std::string(file.substr(0, dot + 1)) + extension;
  const int status = ktomod1_copy_files(b_.rt, file, target);
  if (status == 0) return {};
  return "Unable to back-out changes for " + target + ".  " + common::error_code_text(status) + ".";
}

void Bc::set_idle() {
  common::ignore_errors([&] { ui().set_mouse_pointer(forms::kDefaultPointer); });
  enabled = true;
}

void Bc::Command2_Click() {
  common::ignore_errors([&] { unload(); });
}

void Bc::bc_Form_Unload(int cancel) {
  (void)cancel;
  common::Trap trap(b_.rt, "bc_Form_Unload");
  // A start-up refusal unloads the form before it was ever shown: it writes
  // nothing, neither in a folder given by mistake nor over a file it could not read.
  if (shown() && !trap.step(1, [&] { common::moveform_writeform_pos(b_.rt, *this, catalog::kBackoutForm); }))
    return;
  if (!b_.ending) trap.step(2, [&] { common::ktomod1_end_program(b_.rt); });
}

void Bc::write_lines() {
  forms::ListBox& lines = list();
  for (int i = 0; i < lines.count(); ++i) ui().write_out(lines.item(i) + "\n");
}

void Bc::line_input(std::string_view line) {
  const char key = line.empty() ? '\0' : line.front();
  if (key == 'b' || key == 'B') get<forms::CommandButton>("Command1").press();
  if (key == 'x' || key == 'X') get<forms::CommandButton>("Command2").press();
}

void Bc::line_end() { get<forms::CommandButton>("Command2").press(); }

}  // namespace backout
