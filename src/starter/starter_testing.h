// For the tests of the starter: a temporary drive C: holding C:\WINDOWS\WIN.INI
// and C:\SWD\DSWSTRT.EXE, with SWDWINPATH and SWDPATH set to those two, and one
// in-process run of the starter on it (testkit::ProgramRun), on a scripted screen
// or in line mode with standard input given as a text. Without a command runner
// of the test's, every command the starter starts fails the test.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/catalog.h"
#include "common/ini.h"
#include "common/ktomod1.h"
#include "common/runtime.h"
#include "dos/filesystem.h"
#include "dos/process.h"
#include "starter/ktomain.h"
#include "starter/main.h"
#include "starter/opening.h"
#include "starter/pwd.h"
#include "starter/starter_state.h"
#include "testing/program_run.h"
#include "testing/recording_runner.h"
#include "testing/temp_drive.h"

namespace starter::testing {

class Drive : public testkit::TempDrive {
 public:
  Drive() {
    env().set("SWDWINPATH", "C:\\WINDOWS");
    env().set("SWDPATH", "C:\\SWD");
    write("WINDOWS/WIN.INI", "[windows]\r\n");
    write("SWD/DSWSTRT.EXE", "starter");
  }
  // The main settings file C:\SWD\KTOSWD.INI: section Swapdesk_Setup with these lines.
  void setup(std::initializer_list<std::string_view> lines) const {
    std::string text = "[Swapdesk_Setup]\r\n";
    for (std::string_view line : lines) text += std::string(line) + "\r\n";
    write("SWD/KTOSWD.INI", text);
  }
};

class Session : public testkit::ProgramRun {
 public:
  // On a scripted screen: queue events on script() before running.
  explicit Session(const Drive& drive, dos::CommandRunner* runner = nullptr)
      : ProgramRun(drive, common::starter_flavor(), runner), starter_(std::make_unique<Starter>(rt())) {}
  // In line mode, with `input` as standard input.
  Session(const Drive& drive, std::string input, dos::CommandRunner* runner = nullptr)
      : ProgramRun(drive, common::starter_flavor(), std::move(input), runner),
        starter_(std::make_unique<Starter>(rt())) {}

  common::ProgramEnd run(std::string_view command_tail) {
    return run_starter(*starter_, drive().env(), command_tail);
  }

  // A setting of the main settings file, read after the run.
  std::string setting(std::string_view key) {
    return common::ini_getini_str(rt(), common::catalog::kSetupSection, key, "C:\\SWD\\KTOSWD.INI");
  }

  // Prepares the record as the start-up leaves it for the drive (settings file
  // C:\SWD\KTOSWD.INI), without running it; for the tests of single screens.
  void prepare() {
    StarterState& st = starter_->state;
    st.win_path = "C:\\WINDOWS\\";
    st.swd_path = st.data_path = "C:\\SWD\\";
    st.settings_path = "C:\\SWD\\KTOSWD.INI";
    rt().position_file = st.settings_path;
    rt().position_section = common::catalog::kSetupSection;
  }

  Starter& starter() { return *starter_; }
  StarterState& state() { return starter_->state; }
  Ktomain& ktomain() { return *starter_->ktomain; }

 private:
  std::unique_ptr<Starter> starter_;
};

// The stored form of a password with the shift k, for the given base and bias.
inline std::string scrambled(std::string_view password, int k, int base = 48, int bias = 10) {
  std::string stored(1, static_cast<char>(base + k));
  for (char c : password) stored += static_cast<char>(static_cast<unsigned char>(c) + k + bias);
  return stored;
}

// The message of a "File Error" question in line mode.
inline std::string file_error_text(std::string_view path, std::string_view error) {
  return "[File Error]\nUnable to access file: " + std::string(path) + "\n" + std::string(error) +
         "\nDo you wish to continue?\n";
}

// A fault hook that fails every creation of a host file whose path holds `part`
// with error `code`.
inline dos::FaultHook fail_create(std::string part, int code) {
  return [part = std::move(part), code](dos::Op op, const std::string& host) -> std::optional<int> {
    if (op == dos::Op::Create && host.find(part) != std::string::npos) return code;
    return std::nullopt;
  };
}

}  // namespace starter::testing
