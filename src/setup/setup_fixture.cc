#include "setup/setup_fixture.h"

#include <unistd.h>

#include <memory>

namespace setup {

SetupDrive::SetupDrive() {
  char name[] = "/tmp/swdsetup-XXXXXX";
  root_ = mkdtemp(name);
  std::filesystem::create_directories(root_ / "WINDOWS");
  std::filesystem::create_directories(root_ / "SWAPDESK");
  write("WINDOWS/WIN.INI", "[windows]\r\n");
  write("WINDOWS/SYSTEM.INI", "[boot]\r\n");
  write("SWAPDESK/DSWSTRT", "x");
  env.set("SWD_DRIVE_C", root_.string());
  env.set("SWDWINPATH", "C:\\WINDOWS");
  env.set("SWDPATH", "C:\\SWAPDESK");
}

SetupDrive::~SetupDrive() { std::filesystem::remove_all(root_); }

int SetupDrive::run(const std::vector<std::string>& args, const std::string& input) {
  out_.str("");
  err_.str("");
  std::istringstream in(input);
  std::ostringstream ui_out, ui_err;
  dos::FileSystem fs(env, root_);
  forms::Ui ui(std::make_unique<forms::LineBackend>(in, ui_out, ui_err));
  dos::HostCommandRunner runner;
  common::Runtime rt(fs, ui, runner, common::starter_flavor());
  const Setting setting = read_setting(env, fs);
  if (!setting.problem.empty()) {
    err_ << setting.problem;
    return kRefused;
  }
  Context ctx{rt, setting.paths, setting.key, in, out_, err_, false};
  return setup::run(ctx, args);
}

void SetupDrive::write(const std::string& relative, const std::string& bytes) const {
  std::filesystem::create_directories((root_ / relative).parent_path());
  std::ofstream(root_ / relative, std::ios::binary) << bytes;
}

std::string SetupDrive::read(const std::string& relative) const {
  std::ifstream in(root_ / relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace setup
