// The DSWSTRT process: the host services, one run of the starter, and the
// hand-over to the reboot program once the terminal is given back.
#include <iostream>
#include <string>
#include <vector>

#include "common/help.h"
#include "common/ktomod1.h"
#include "common/runtime.h"
#include "dos/cp850.h"
#include "dos/environment.h"
#include "dos/error.h"
#include "dos/filesystem.h"
#include "dos/process.h"
#include "dos/time_zone.h"
#include "forms/terminal_backend.h"
#include "forms/ui.h"
#include "starter/main.h"
#include "starter/starter_state.h"
#include "starter/usage.h"

int main(int argc, char** argv) {
  dos::pin_time_zone();
  if (const auto status = common::answer_help(argc, argv, "DSWSTRT", starter::kUsage, std::cout)) return *status;
  dos::HostEnvironment env;
  dos::FileSystem fs(env);
  forms::Ui ui(forms::make_default_backend());
  dos::HostCommandRunner runner;
  common::Runtime rt(fs, ui, runner, common::starter_flavor());
  starter::Starter s(rt);
  const common::ProgramEnd end =
      starter::run_starter(s, env, dos::command_tail(std::vector<std::string>(argv + 1, argv + argc)));
  ui.backend().shutdown();
  for (const auto& [letter, unusable] : fs.unusable_drives()) std::cerr << "DSWSTRT: " << dos::to_utf8(unusable) << '\n';
  if (end.exec && end.status != 0) {
    // The restart still comes as asked, but the run's status tells of the
    // failures it reported: the program runs as a child, not in its place.
    std::cout.flush();
    try {
      runner.run({*end.exec, {}, {}});
    } catch (const dos::Error& e) {
      std::cerr << dos::to_utf8(dos::error_text(e.code())) << '\n';
    }
    return 1;
  }
  if (end.exec) {
    const int code = dos::exec_program(*end.exec);
    std::cerr << dos::to_utf8(dos::error_text(code)) << '\n';
    return 1;
  }
  return end.status;
}
