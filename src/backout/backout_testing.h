// For the tests of the back-out utility: one in-process run of the program
// (testkit::ProgramRun) on a testkit::TempDrive, on a scripted screen or in line
// mode with standard input given as a text; a command it starts fails the test.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "backout/backout_state.h"
#include "backout/bc.h"
#include "backout/main.h"
#include "common/ktomod1.h"
#include "testing/program_run.h"
#include "testing/temp_drive.h"

namespace backout::testing {

class Session : public testkit::ProgramRun {
 public:
  // On a scripted screen: queue events in script() before running.
  explicit Session(const testkit::TempDrive& drive)
      : ProgramRun(drive, common::backout_flavor()), backout_(std::make_unique<Backout>(rt())) {}
  // In line mode, with `input` as standard input.
  Session(const testkit::TempDrive& drive, std::string input)
      : ProgramRun(drive, common::backout_flavor(), std::move(input)), backout_(std::make_unique<Backout>(rt())) {}

  // The whole program: the start-up, then the form's events until the end.
  common::ProgramEnd run(std::string_view command_line) { return run_backout(*backout_, command_line); }
  // The start-up alone, to look at the form before finish() serves its events.
  void start(std::string_view command_line) { main_main(*backout_, command_line); }

  Backout& backout() { return *backout_; }
  Bc& bc() { return *backout_->bc; }

 private:
  std::unique_ptr<Backout> backout_;
};

}  // namespace backout::testing
