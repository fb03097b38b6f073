// The real DSWSTRT without a terminal: standard input from /dev/null, standard
// output and error into files.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "starter/screens_testing.h"

namespace starter {
namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Outcome run_dswstrt(const testing::Drive& drive, const std::vector<std::string>& args) {
  const std::filesystem::path out = drive.host("stdout.txt"), err = drive.host("stderr.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> env_text;
  for (const char* name : {"SWD_DRIVE_C", "SWDWINPATH", "SWDPATH"}) env_text.push_back(std::string(name) + "=" + *drive.env.get(name));
  std::vector<char*> argv{const_cast<char*>(DSWSTRT_PATH)}, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  Outcome outcome;
  if (posix_spawn(&pid, DSWSTRT_PATH, &actions, nullptr, argv.data(), envp.data()) == 0) {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (WIFEXITED(wstatus)) outcome.status = WEXITSTATUS(wstatus);
  }
  posix_spawn_file_actions_destroy(&actions);
  outcome.out = slurp(out);
  outcome.err = slurp(err);
  return outcome;
}

TEST(DswstrtWithoutTerminal, NoActiveConfigurationEndsSilently) {
  testing::Drive drive;
  drive.setup({"Active3=0"});
  const Outcome outcome = run_dswstrt(drive, {"/S"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
}

TEST(DswstrtWithoutTerminal, ImproperCommandIsReportedOnStandardError) {
  testing::Drive drive;
  drive.setup({"Active3=-1"});
  const Outcome outcome = run_dswstrt(drive, {"/", "100p"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "Improper command string (/ 100P) passed to DSWSTRT, processing stopped.\n");
}

}  // namespace
}  // namespace starter
