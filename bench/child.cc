#include "child.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace bench {

namespace {

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& t : texts) result.push_back(t.data());
  result.push_back(nullptr);
  return result;
}

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A new empty file for one run's output; the caller removes it.
std::string temp_file() {
  char name[] = "/tmp/swd-bench-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("cannot create a temporary file");
  close(fd);
  return name;
}

}  // namespace

ChildResult run_child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::filesystem::path& cwd) {
  const std::string log = temp_file();
  const char* log_name = log.c_str();
  std::vector<std::string> args = argv, vars = env;
  std::vector<char*> arg_ptrs = pointers(args), env_ptrs = pointers(vars);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, log_name, O_WRONLY | O_TRUNC, 0);

  ChildResult result;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, arg_ptrs.data(), env_ptrs.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    unlink(log_name);
    throw std::runtime_error("cannot start " + args[0]);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  result.output = slurp(log_name);
  unlink(log_name);
  return result;
}

ChildResult run_measured(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::filesystem::path& cwd) {
  const std::string peak_name = temp_file();
  std::vector<std::string> timed{"/usr/bin/time", "-f", "%M", "-o", peak_name};
  timed.insert(timed.end(), argv.begin(), argv.end());
  ChildResult result = run_child(timed, env, cwd);
  std::ifstream(peak_name) >> result.peak_kb;
  unlink(peak_name.c_str());
  return result;
}

}  // namespace bench
