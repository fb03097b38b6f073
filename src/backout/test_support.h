// Test support for the back-out utility: a temporary folder mapped as drive C:,
// and one run of the program on it, either on a scripted screen or in line mode
// with standard input given as a text.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "backout/backout_state.h"
#include "backout/bc.h"
#include "common/ktomod1.h"
#include "common/runtime.h"
#include "dos/environment.h"
#include "dos/filesystem.h"
#include "dos/process.h"
#include "forms/scripted_backend.h"
#include "forms/ui.h"

namespace backout::testing {

// A fresh folder mapped as drive C: (SWD_DRIVE_C); removed again at the end.
class TempDrive {
 public:
  TempDrive();
  ~TempDrive();
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // The host path of a path on C: given without its drive ("TWPD3/TWPD.INI").
  std::filesystem::path host(std::string_view relative) const { return root_ / relative; }
  // Writes a file, creating the folders on the way.
  void write(std::string_view relative, std::string_view bytes) const;
  // The whole file, or nothing when it is missing.
  std::optional<std::string> read(std::string_view relative) const;
  // Writes a settings file from lines, each ended by CR LF.
  void write_ini(std::string_view relative, const std::vector<std::string>& lines) const;

  const dos::Environment& env() const { return env_; }

 private:
  std::filesystem::path root_;
  dos::MapEnvironment env_;
};

// One run of the back-out utility on a drive.
class Session {
 public:
  // On a scripted screen: queue events in script() before running.
  explicit Session(const TempDrive& drive);
  // In line mode, with `input` as standard input.
  Session(const TempDrive& drive, std::string input);

  // The whole program: the start-up, then the form's events until the end.
  common::ProgramEnd run(std::string_view command_line);
  // The same in two halves, to look at the form between them: the start-up
  // alone, and serving events until the program ends.
  void start(std::string_view command_line);
  common::ProgramEnd finish();

  forms::ScriptedBackend& script() { return *script_; }
  std::string out() const { return out_.str(); }
  std::string err() const { return err_.str(); }

  Backout& backout() { return *backout_; }
  Bc& bc() { return *backout_->bc; }
  common::Runtime& rt() { return rt_; }
  dos::FileSystem& fs() { return fs_; }

 private:
  Session(const TempDrive& drive, std::unique_ptr<forms::Backend> backend, std::string input);

  std::istringstream in_;
  std::ostringstream out_, err_;
  forms::ScriptedBackend* script_ = nullptr;
  dos::FileSystem fs_;
  forms::Ui ui_;
  dos::HostCommandRunner runner_;
  common::Runtime rt_;
  std::unique_ptr<Backout> backout_;
};

}  // namespace backout::testing
