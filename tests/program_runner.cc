/*
 * Starts programs as child processes for the tests and collects how they end. Both spawn overloads
 * end in one posix_spawn call, whose argument list command_line builds with any wrapper commands
 * in front. The caller then owns the pid and reaps it with wait_exit, while run does the whole
 * cycle itself: stream files in a temporary folder, spawn, polling with a time limit, and the
 * result read back.
 */
#include "program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace hardening {

namespace fs = std::filesystem;

namespace {

// The same number stands as text in the setpriv arguments of command_line; the two must agree, or
// runs could not use the files given to them.
constexpr uid_t kUnprivileged = 65534;

// The command line that starts `program` as `start` asks.
std::vector<std::string> command_line(const std::string& program, const std::vector<std::string>& args,
                                      const Start& start) {
  std::vector<std::string> line;
  // The shell already stands in start.cwd when it removes it. The last "sh" becomes $0, so "$@" is
  // exactly what is appended below, and exec keeps the pid that the caller waits for or kills.
  if (start.remove_cwd) line = {"/bin/sh", "-c", "rmdir \"$PWD\" && exec \"$@\"", "sh"};
  if (start.unprivileged && geteuid() == 0)
    line.insert(line.end(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  line.push_back(program);
  line.insert(line.end(), args.begin(), args.end());
  return line;
}

std::string slurp_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

fs::path temp_folder(const std::string& prefix) {
  // mkdtemp overwrites the six X in place, so it needs a writable string.
  std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

pid_t spawn(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
            const Start& start) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Actions run in the order added: after this one, relative stream paths are resolved against
  // start.cwd.
  posix_spawn_file_actions_addchdir_np(&actions, start.cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, start.in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, start.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, start.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // posix_spawn takes pointers to writable char, so these copies own the texts; they must not
  // change once the pointers are taken.
  std::vector<std::string> arg_texts = command_line(program, args, start), env_texts = env;
  std::vector<char*> argv, envp;
  for (std::string& a : arg_texts) argv.push_back(a.data());
  for (std::string& e : env_texts) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed) throw std::runtime_error("cannot start " + program);
  return pid;
}

pid_t spawn(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
            const fs::path& cwd, const fs::path& err_file) {
  return spawn(program, args, env, Start{.cwd = cwd, .err = err_file});
}

int wait_exit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Outcome run(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
            Start start, const std::string& input, std::chrono::seconds limit) {
  const fs::path streams = temp_folder("swd_run_");
  start.in = streams / "in";
  start.out = streams / "out";
  start.err = streams / "err";
  std::ofstream(start.in, std::ios::binary) << input;
  const pid_t pid = spawn(program, args, env, start);
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // With WNOHANG, 0 means still running. After a kill the second waitpid blocks until the child is
  // reaped, and its status then gives -1 below.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp_text(start.out), slurp_text(start.err)};
  fs::remove_all(streams);
  return outcome;
}

void give_to_unprivileged(const fs::path& root) {
  if (geteuid() != 0) return;
  // The iterator does not yield root itself, so it is changed first. lchown changes a link, not
  // its target, so files outside root that links point to keep their owner.
  if (lchown(root.c_str(), kUnprivileged, kUnprivileged) != 0) throw std::runtime_error("cannot chown " + root.string());
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    if (lchown(e.path().c_str(), kUnprivileged, kUnprivileged) != 0)
      throw std::runtime_error("cannot chown " + e.path().string());
  }
}

}  // namespace hardening
