/*
 * Keeps one temporary drive across several command lines, so files, environment changes and the
 * fault hook carry over from run to run, while the captured output is that of the latest run.
 */
#include "setup/setup_fixture.h"

#include "setup/setup.h"
#include "testing/program_run.h"

namespace setup {

SetupDrive::SetupDrive() {
  write("WINDOWS/WIN.INI", "[windows]\r\n");
  write("WINDOWS/SYSTEM.INI", "[boot]\r\n");
  write("SWAPDESK/DSWSTRT", "x");
  env().set("SWDWINPATH", "C:\\WINDOWS");
  env().set("SWDPATH", "C:\\SWAPDESK");
}

int SetupDrive::run(const std::vector<std::string>& args, const std::string& input) {
  out_.str("");
  err_.str("");
  testkit::ProgramRun program(*this, common::starter_flavor(), input);
  program.fs().set_fault_hook(fault_hook_);
  // Read afresh for each run, after the hook is in place, so a changed environment counts and
  // faults can strike here too.
  const Setting setting = read_setting(env(), program.fs());
  if (!setting.problem.empty()) {
    err_ << setting.problem;
    return kRefused;
  }
  Context ctx{program.rt(), setting.paths, setting.key, program.in(), out_, err_, false};
  // Qualified because the member run hides the namespace's function of that name.
  return setup::run(ctx, args);
}

std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> SetupDrive::state() const {
  std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> entries;
  for (const std::filesystem::directory_entry& e : std::filesystem::recursive_directory_iterator(root()))
    entries[std::filesystem::relative(e.path(), root()).string()] = {
        e.is_regular_file() ? testkit::read_file(e.path()).value_or("") : "", e.last_write_time()};
  return entries;
}

}  // namespace setup
