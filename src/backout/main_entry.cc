// The back-out utility: backout <Tweakpad folder>.
#include <iostream>
#include <string>
#include <vector>

#include "backout/main.h"
#include "backout/usage.h"
#include "common/help.h"
#include "common/runtime.h"
#include "common/swd_environment.h"
#include "common/text.h"
#include "dos/cp850.h"
#include "dos/environment.h"
#include "dos/filesystem.h"
#include "dos/process.h"
#include "forms/terminal_backend.h"
#include "forms/ui.h"

namespace {

// Flushes standard output; false, said on standard error, when it could not take
// what the run wrote there (the list lines, without a terminal).
bool output_written() {
  std::cout.flush();
  if (std::cout) return true;
  std::cerr << "backout: standard output could not be written\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = common::answer_help(argc, argv, "backout", backout::kUsage, std::cout)) return *status;
  dos::HostEnvironment env;
  dos::FileSystem fs(env);
  forms::Ui ui(forms::make_default_backend());
  dos::HostCommandRunner runner;
  common::Runtime rt(fs, ui, runner, common::backout_flavor());
  backout::Backout b(rt);
  const std::string data_dir = common::named_data_dir(common::read_swd_environment(env));
  if (!data_dir.empty()) b.swapdesk_dir = common::with_backslash(data_dir);
  const common::ProgramEnd end =
      backout::run_backout(b, dos::command_tail(std::vector<std::string>(argv + 1, argv + argc)));
  ui.backend().shutdown();
  for (const auto& [letter, unusable] : fs.unusable_drives()) std::cerr << "backout: " << dos::to_utf8(unusable) << '\n';
  return output_written() ? end.status : 1;
}
