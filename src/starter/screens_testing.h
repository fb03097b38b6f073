// For the tests of the starter's screens and start-up: a temporary folder mapped
// as drive C: holding C:\WINDOWS\WIN.INI and C:\SWD\DSWSTRT.EXE, with SWDWINPATH
// and SWDPATH set to those two, and one run of the starter on it, on a scripted
// screen or in line mode with standard input given as a text.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "common/catalog.h"
#include "common/ini.h"
#include "common/ktomod1.h"
#include "common/runtime.h"
#include "dos/environment.h"
#include "dos/filesystem.h"
#include "dos/process.h"
#include "forms/line_backend.h"
#include "forms/scripted_backend.h"
#include "forms/ui.h"
#include "starter/ktomain.h"
#include "starter/main.h"
#include "starter/opening.h"
#include "starter/pwd.h"
#include "starter/starter_state.h"

namespace starter::testing {

// No test here packs archives or reboots: a command that runs is a failure.
class NoCommands : public dos::CommandRunner {
 public:
  int run(const dos::Command& command) override {
    ADD_FAILURE() << "a command was run: " << command.program;
    return 0;
  }
};

class Drive {
 public:
  Drive() {
    std::string pattern = (std::filesystem::temp_directory_path() / "swd_starter_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root = pattern;
    env.set("SWD_DRIVE_C", root.string());
    env.set("SWDWINPATH", "C:\\WINDOWS");
    env.set("SWDPATH", "C:\\SWD");
    write("WINDOWS/WIN.INI", "[windows]\r\n");
    write("SWD/DSWSTRT.EXE", "starter");
  }
  ~Drive() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  Drive(const Drive&) = delete;
  Drive& operator=(const Drive&) = delete;

  // Host paths are given below the drive's folder, with slashes.
  std::filesystem::path host(std::string_view relative) const { return root / relative; }
  void write(std::string_view relative, std::string_view bytes) const {
    std::filesystem::create_directories(host(relative).parent_path());
    std::ofstream(host(relative), std::ios::binary) << bytes;
  }
  std::optional<std::string> read(std::string_view relative) const {
    std::ifstream in(host(relative), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The main settings file C:\SWD\KTOSWD.INI: section Swapdesk_Setup with these lines.
  void setup(std::initializer_list<std::string_view> lines) const {
    std::string text = "[Swapdesk_Setup]\r\n";
    for (std::string_view line : lines) text += std::string(line) + "\r\n";
    write("SWD/KTOSWD.INI", text);
  }

  std::filesystem::path root;
  dos::MapEnvironment env;
};

class Session {
 public:
  // On a scripted screen: queue events on script() before running.
  explicit Session(const Drive& drive) : Session(drive, std::make_unique<forms::ScriptedBackend>(), {}) {}
  // In line mode, with `input` as standard input.
  Session(const Drive& drive, std::string input)
      : Session(drive, std::make_unique<forms::LineBackend>(in_, out_, err_), std::move(input)) {}

  common::ProgramEnd run(std::string_view command_tail) {
    return run_starter(*starter_, drive_.env, command_tail);
  }

  // A setting of the main settings file, read after the run.
  std::string setting(std::string_view key) {
    return common::ini_getini_str(rt_, common::catalog::kSetupSection, key, "C:\\SWD\\KTOSWD.INI");
  }

  // Prepares the record as the start-up leaves it for the drive (settings file
  // C:\SWD\KTOSWD.INI), without running it; for the tests of single screens.
  void prepare() {
    StarterState& st = starter_->state;
    st.win_path = "C:\\WINDOWS\\";
    st.swd_path = st.data_path = "C:\\SWD\\";
    st.settings_path = "C:\\SWD\\KTOSWD.INI";
    rt_.position_file = st.settings_path;
    rt_.position_section = common::catalog::kSetupSection;
  }

  forms::ScriptedBackend& script() { return *script_; }
  std::string out() const { return out_.str(); }
  std::string err() const { return err_.str(); }
  Starter& starter() { return *starter_; }
  StarterState& state() { return starter_->state; }
  Ktomain& ktomain() { return *starter_->ktomain; }
  common::Runtime& rt() { return rt_; }
  forms::Ui& ui() { return ui_; }

 private:
  Session(const Drive& drive, std::unique_ptr<forms::Backend> backend, std::string input)
      : drive_(drive),
        in_(std::move(input)),
        script_(dynamic_cast<forms::ScriptedBackend*>(backend.get())),
        fs_(drive.env, drive.root),
        ui_(std::move(backend)),
        rt_(fs_, ui_, runner_, common::starter_flavor()),
        starter_(std::make_unique<Starter>(rt_)) {}

  const Drive& drive_;
  std::istringstream in_;
  std::ostringstream out_, err_;
  forms::ScriptedBackend* script_ = nullptr;
  dos::FileSystem fs_;
  forms::Ui ui_;
  NoCommands runner_;
  common::Runtime rt_;
  std::unique_ptr<Starter> starter_;
};

// The stored form of a password with the shift k, for the given base and bias.
inline std::string scrambled(std::string_view password, int k, int base = 48, int bias = 10) {
  std::string stored(1, static_cast<char>(base + k));
  for (char c : password) stored += static_cast<char>(static_cast<unsigned char>(c) + k + bias);
  return stored;
}

}  // namespace starter::testing
