// For the tests of the configuration switch: one run of the starter on a
// testing::Drive in line mode (standard input given as a text, the message boxes
// on standard error), with the command runner the test chooses, and a runner
// that records the command lines it is given.
#pragma once

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/catalog.h"
#include "common/ini.h"
#include "common/ktomod1.h"
#include "common/runtime.h"
#include "dos/filesystem.h"
#include "dos/process.h"
#include "forms/line_backend.h"
#include "forms/ui.h"
#include "starter/main.h"
#include "starter/screens_testing.h"
#include "starter/starter_state.h"

namespace starter::testing {

// Records each command as its program's file name and arguments joined by
// blanks ("PKZIP.EXE C:\SWD\SWD3\SWD3.ZIP C:\SWD\SWD3\*.*"), runs `act` if set
// and returns `status`.
class RecordingRunner : public dos::CommandRunner {
 public:
  int run(const dos::Command& command) override {
    std::string line = command.program.filename().string();
    for (const std::string& arg : command.args) line += " " + arg;
    lines.push_back(line);
    if (act) act(command);
    return status;
  }
  std::vector<std::string> lines;
  std::function<void(const dos::Command&)> act;
  int status = 0;
};

class SwitchSession {
 public:
  SwitchSession(const Drive& drive, dos::CommandRunner& runner, std::string input = {})
      : drive_(drive),
        in_(std::move(input)),
        fs_(drive.env, drive.root),
        ui_(std::make_unique<forms::LineBackend>(in_, out_, err_)),
        rt_(fs_, ui_, runner, common::starter_flavor()),
        starter_(std::make_unique<Starter>(rt_)) {}

  common::ProgramEnd run(std::string_view command_tail) {
    return run_starter(*starter_, drive_.env, command_tail);
  }

  // A setting of the main settings file C:\SWD\KTOSWD.INI.
  std::string setting(std::string_view key) {
    return common::ini_getini_str(rt_, common::catalog::kSetupSection, key, "C:\\SWD\\KTOSWD.INI");
  }

  std::string err() const { return err_.str(); }
  Starter& starter() { return *starter_; }
  common::Runtime& rt() { return rt_; }
  dos::FileSystem& fs() { return fs_; }

 private:
  const Drive& drive_;
  std::istringstream in_;
  std::ostringstream out_, err_;
  dos::FileSystem fs_;
  forms::Ui ui_;
  common::Runtime rt_;
  std::unique_ptr<Starter> starter_;
};

// The message of a "File Error" question in line mode.
inline std::string file_error_text(std::string_view path, std::string_view error) {
  return "[File Error]\nUnable to access file: " + std::string(path) + "\n" + std::string(error) +
         "\nDo you wish to continue?\n";
}

}  // namespace starter::testing
