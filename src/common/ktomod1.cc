#include "common/ktomod1.h"

#include <new>

#include "common/ini.h"
#include "common/text.h"
#include "common/version.h"
#include "dos/cp850.h"
#include "dos/error.h"

namespace common {

namespace {

constexpr std::string_view kOutOfMemoryMessage =
    "An 'Out of Memory' condition has been detected.  UPGRADE program will now end.";

// The first two steps of every end: unload the forms and clear the screen, with
// errors ignored. An Unload procedure that ends the program itself ends it there.
// The run's own closing work (rt.before_end) comes first, then the settings
// updates held in memory reach their file, and everything changed (the folders
// being removed in the background too) reaches the disk after everything else.
void close_down(Runtime& rt) {
  if (rt.before_end) {
    const std::function<void()> work = std::move(rt.before_end);
    rt.before_end = nullptr;
    ignore_errors(work);
  }
  ini_put_held_in_place(rt);
  if (rt.unload_forms) ignore_errors(rt.unload_forms);
  ignore_errors([&] { rt.ui.clear_screen(); });
  dos::FileSystem::finish_removals();
  if (rt.flush_at_end) ignore_errors([&] { rt.fs.flush_drives(); });
}

}  // namespace

std::string common_err_message(int code, std::int32_t line, std::string_view procedure) {
  std::string text = "An unknown error has occurred.  ";
  text += error_code_text(code);
  text += ".  Error occurred in ";
  text += dos::upper(procedure);
  text += " at line ";
  text += std::to_string(line);
  text += ".  Please contact KTO Enterprises and report this error message.";
  text += "  Do you wish to ABORT 'DSW START ";
  text += kVersion;
  text += "',  RETRY the program statement that failed, or IGNORE the error and continue?";
  return text;
}

std::string error_code_text(int code) {
  return "Error code =" + number_text(code) + ", error message = " + dos::error_text(code);
}

std::string file_error_message(int code, std::string_view path) {
  std::string text = "Unable to access file: ";
  text += path;
  text += "\r\n";
  text += dos::error_text(code);
  text += "\r\nDo you wish to continue?";
  return text;
}

int current_error_code() {
  try {
    throw;
  } catch (const dos::Error& error) {
    return error.code();
  } catch (const std::bad_alloc&) {
    return dos::kOutOfMemory;
  }
}

int ignore_errors(const std::function<void()>& step) {
  try {
    step();
    return 0;
  } catch (...) {
    return current_error_code();
  }
}

bool may_write(const dos::FileSystem& fs, std::string_view path) {
  bool writable = true;
  ignore_errors([&] { writable = fs.writable(path); });
  return writable;
}

// Both dialogs wait for the user, who may look at the files meanwhile: settings
// updates held in memory are put in place first.
int ktomod1_common_err(Runtime& rt, int code, std::int32_t line, std::string_view procedure) {
  ++rt.failures;
  ini_put_held_in_place(rt);
  ignore_errors([&] { rt.ui.set_mouse_pointer(forms::kDefaultPointer); });
  if (code == dos::kOutOfMemory) {
    ignore_errors([&] { rt.ui.msgbox(kOutOfMemoryMessage, forms::kOkOnly); });
    ktomod1_end_program(rt, 1);
  }
  int answer = 0;
  ignore_errors([&] {
    answer = rt.ui.msgbox(common_err_message(code, line, procedure), forms::kAbortRetryIgnore,
                          "Unknown Error");
  });
  if (answer == forms::kAbort) ktomod1_end_program(rt, 1);
  return answer;
}

void ktomod1_file_error(Runtime& rt, int code, std::string_view path) {
  if (code == dos::kFileNotFound && rt.flavor.silent_file_not_found) return;
  ++rt.failures;
  ini_put_held_in_place(rt);
  Trap trap(rt, "ktomod1_file_error");
  int answer = 0;
  // Without a terminal, the end of input stops here: an unattended run never
  // pushes on past a failure.
  trap.step(1, [&] {
    answer = rt.ui.msgbox(file_error_message(code, path), forms::kYesNo | forms::kNoAtEndOfInput, "File Error");
  });
  if (answer == forms::kNo) ktomod1_end_program(rt, 1);
}

void ktomod1_end_program(Runtime& rt, int status) {
  close_down(rt);
  throw ProgramEnd{status == 0 && rt.failures > 0 ? 1 : status, std::nullopt};
}

void hand_over(Runtime& rt, const std::filesystem::path& program) {
  close_down(rt);
  throw ProgramEnd{rt.failures > 0 ? 1 : 0, program};
}

void require_readable(Runtime& rt, std::string_view path) {
  if (const int code = ini_unreadable_code(rt, path)) {
    ktomod1_file_error(rt, code, path);
    ktomod1_end_program(rt, 1);
  }
}

bool Trap::step(std::int32_t line, const std::function<void()>& body) {
  for (;;) {
    const int code = ignore_errors(body);
    if (code == 0) return true;
    const int answer = ktomod1_common_err(rt_, code, line, procedure_);
    if (answer == forms::kIgnore) return true;
    if (answer != forms::kRetry) return false;
  }
}

}  // namespace common
