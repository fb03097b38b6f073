// One in-process run of a program on a TempDrive: the program's runtime with its
// file system on the drive's folder, its user interface either on a scripted
// screen (events queued on script() before the run) or in line mode (standard
// input given as a text, standard output and error kept), and the command runner
// the test gives; without one, every command the program starts fails the test.
// The programs' own sessions (starter::testing::Session, backout::testing::Session)
// add the program's record and its main on top.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/ktomod1.h"
#include "common/runtime.h"
#include "dos/filesystem.h"
#include "dos/process.h"
#include "forms/scripted_backend.h"
#include "forms/ui.h"
#include "testing/recording_runner.h"
#include "testing/temp_drive.h"

namespace testkit {

// The scripted screen, keeping the screen as it stood whenever an event was taken.
class ScreenScript : public forms::ScriptedBackend {
 public:
  forms::Event next_event() override;
  const std::vector<std::string>& screens() const { return screens_; }
  // Whether the screen at the last event taken shows `text`.
  bool last_shows(std::string_view text) const;

 private:
  std::vector<std::string> screens_;
};

class ProgramRun {
 public:
  // On a scripted screen.
  ProgramRun(const TempDrive& drive, common::Flavor flavor, dos::CommandRunner* runner = nullptr);
  // In line mode, with `input` as standard input.
  ProgramRun(const TempDrive& drive, common::Flavor flavor, std::string input, dos::CommandRunner* runner = nullptr);
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Serves the shown form's events until the program ends, and returns that end:
  // the second half of a run whose start-up the test called itself.
  common::ProgramEnd finish();

  // The scripted screen; only for a run on one.
  ScreenScript& script() { return *script_; }
  std::istream& in() { return in_; }
  std::string out() const { return out_.str(); }
  std::string err() const { return err_.str(); }

  const TempDrive& drive() const { return drive_; }
  dos::FileSystem& fs() { return fs_; }
  forms::Ui& ui() { return ui_; }
  common::Runtime& rt() { return rt_; }

 private:
  ProgramRun(const TempDrive& drive, common::Flavor flavor, dos::CommandRunner* runner, std::string input,
             bool scripted);

  const TempDrive& drive_;
  std::istringstream in_;
  std::ostringstream out_, err_;
  ScreenScript* script_ = nullptr;  // owned by ui_
  dos::FileSystem fs_;
  forms::Ui ui_;
  RefusingRunner refusing_;
  common::Runtime rt_;
};

}  // namespace testkit
