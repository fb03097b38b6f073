/*
 * Wires a file system, a user interface and a runtime together for one run, then serves events
 * until a common::ProgramEnd is thrown, which becomes the result. Both public constructors go
 * through the private one, which picks the scripted screen or line mode.
 */
#include "testing/program_run.h"

#include "forms/line_backend.h"

namespace testkit {

forms::Event ScreenScript::next_event() {
  // Taken before the event is handed out, so it shows the effect of the events before it.
  screens_.push_back(snapshot_text());
  return ScriptedBackend::next_event();
}

bool ScreenScript::last_shows(std::string_view text) const {
  return !screens_.empty() && screens_.back().find(text) != std::string::npos;
}

ProgramRun::ProgramRun(const TempDrive& drive, common::Flavor flavor, dos::CommandRunner* runner)
    : ProgramRun(drive, flavor, runner, {}, true) {}

ProgramRun::ProgramRun(const TempDrive& drive, common::Flavor flavor, std::string input, dos::CommandRunner* runner)
    : ProgramRun(drive, flavor, runner, std::move(input), false) {}

// Members initialise in header order: script_ is allocated before ui_ takes ownership of it, and
// the streams exist before LineBackend is given them.
ProgramRun::ProgramRun(const TempDrive& drive, common::Flavor flavor, dos::CommandRunner* runner, std::string input,
                       bool scripted)
    : drive_(drive),
      in_(std::move(input)),
      script_(scripted ? new ScreenScript : nullptr),
      fs_(drive.env(), drive.root()),
      ui_(scripted ? std::unique_ptr<forms::Backend>(script_)
                   : std::make_unique<forms::LineBackend>(in_, out_, err_)),
      rt_(fs_, ui_, runner ? *runner : refusing_, flavor) {}

common::ProgramEnd ProgramRun::finish() {
  try {
    ui_.run();
    common::ktomod1_end_program(rt_);
  } catch (const common::ProgramEnd& end) {
    return end;
  }
}

}  // namespace testkit
