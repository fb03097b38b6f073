/*
 * Puts the real program code on top of real host files: TempDrive owns the folder and the
 * environment that names it, and Session builds file system, user interface, runtime and program
 * state in that order. run catches the program's end itself. With start, a refusal leaves as a
 * thrown ProgramEnd, and finish is for a start that returned.
 */
#include "backout/test_support.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "backout/main.h"
#include "forms/line_backend.h"

namespace backout::testing {

TempDrive::TempDrive() {
  std::string pattern = (std::filesystem::temp_directory_path() / "backout-XXXXXX").string();
  // mkdtemp replaces the six X in place, so pattern holds the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  env_.set("SWD_DRIVE_C", root_.string());
}

TempDrive::~TempDrive() {
  // With an error code remove_all reports a failure without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void TempDrive::write(std::string_view relative, std::string_view bytes) const {
  const std::filesystem::path path = host(relative);
  std::filesystem::create_directories(path.parent_path());
  // The stream is a temporary, closed at the end of this statement, so the file is complete on
  // return. Binary mode keeps CR LF as given.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::optional<std::string> TempDrive::read(std::string_view relative) const {
  std::ifstream file(host(relative), std::ios::binary);
  // An empty file opens and gives an empty text, which keeps it apart from a missing one.
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

void TempDrive::write_ini(std::string_view relative, const std::vector<std::string>& lines) const {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  write(relative, text);
}

Session::Session(const TempDrive& drive) : Session(drive, std::make_unique<forms::ScriptedBackend>(), {}) {}

Session::Session(const TempDrive& drive, std::string input)
    : Session(drive, std::make_unique<forms::LineBackend>(in_, out_, err_), std::move(input)) {}

// script_ is declared before ui_ and so reads the backend before it is moved away. In line mode
// the cast gives null, and script() must not be called.
Session::Session(const TempDrive& drive, std::unique_ptr<forms::Backend> backend, std::string input)
    : in_(std::move(input)),
      script_(dynamic_cast<forms::ScriptedBackend*>(backend.get())),
      fs_(drive.env(), drive.root()),
      ui_(std::move(backend)),
      rt_(fs_, ui_, runner_, common::backout_flavor()),
      backout_(std::make_unique<Backout>(rt_)) {}

common::ProgramEnd Session::run(std::string_view command_line) {
  return run_backout(*backout_, command_line);
}

void Session::start(std::string_view command_line) { main_main(*backout_, command_line); }

common::ProgramEnd Session::finish() {
  try {
    ui_.run();
    common::ktomod1_end_program(rt_);
  } catch (const common::ProgramEnd& end) {
    return end;
  }
}

}  // namespace backout::testing
