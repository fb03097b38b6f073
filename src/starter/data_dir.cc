#include "starter/data_dir.h"

#include "common/ktomod1.h"
#include "common/text.h"
#include "common/version.h"
#include "dos/cp850.h"
#include "dos/error.h"
#include "starter/opening.h"

namespace starter {

namespace {

[[noreturn]] void fail(Starter& s, int code) {
  common::ignore_errors([&] { s.rt.ui.set_mouse_pointer(forms::kDefaultPointer); });
  std::string text = "An unexpected error has occurred in DSWSTRT ";
  text += common::kVersion;
  text += ".  ";
  text += common::error_code_text(code);
  text += ".";
  text += "  Unable to create the SWD Data directory.";
  text += "  The program will now end.";
  common::ignore_errors([&] { s.rt.ui.msgbox(text, forms::kOkOnly); });
  common::ktomod1_end_program(s.rt, 1);
}

}  // namespace

std::string ktomod1_make_data_dir(Starter& s, std::string_view given) {
  dos::FileSystem& fs = s.rt.fs;
  const bool has_drive = given.size() >= 2 && given[1] == ':';
  const char drive = has_drive ? dos::upper(given[0]) : fs.current_drive();
  if (int code = common::ignore_errors([&] { fs.change_drive(drive); })) fail(s, code);
  // Resolved before any directory changes, which would move a relative path.
  std::string path;
  if (int code = common::ignore_errors([&] { path = fs.full_path(given); })) fail(s, code);
  path = common::with_backslash(std::move(path));
  if (int code = common::ignore_errors([&] { fs.change_dir(std::string{drive} + ":\\"); })) fail(s, code);
  for (std::size_t start = 3; start < path.size();) {
    const std::size_t end = path.find('\\', start);
    const std::string name = path.substr(start, end - start);
    const int made = common::ignore_errors([&] { fs.make_dir(name); });
    // A directory that exists already is passed into.
    if (made != 0 && made != dos::kPathFileAccessError) fail(s, made);
    if (int code = common::ignore_errors([&] { fs.change_dir(name); })) fail(s, code);
    start = end + 1;
  }
  return path;
}

}  // namespace starter
