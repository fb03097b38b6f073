/*
 * Starts a child process with its own folder, streams and environment and later collects its exit
 * status; the caller holds the pid in between and must reap it, through wait_exit or its own
 * waitpid.
 */
#include "hardening_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <stdexcept>

namespace hardening {

std::filesystem::path temp_folder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  // mkdtemp replaces the six X's in place, so `pattern` holds the real folder name afterwards;
  // removing the folder is left to the caller.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

pid_t spawn(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::filesystem::path& cwd, const std::filesystem::path& err_file) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the child in the order added, so a relative `err_file` is opened under
  // `cwd`.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> arg_texts{program}, env_texts = env;
  arg_texts.insert(arg_texts.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  // Pointers are taken only once both string vectors are complete, since growing them could move
  // the texts.
  for (std::string& a : arg_texts) argv.push_back(a.data());
  for (std::string& e : env_texts) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  // Destroyed before the check, so a failed start releases the actions too.
  posix_spawn_file_actions_destroy(&actions);
  if (failed) throw std::runtime_error("cannot start " + program);
  return pid;
}

int wait_exit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by SIGKILL gives -1, one that calls exit(3) gives 3.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace hardening
