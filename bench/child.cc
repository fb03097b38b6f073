/*
 * Starts child processes and measures them in one of two ways. The plain way spawns the program,
 * optionally drains a pipe from it, then waits. The traced way forks, so that the child can ask
 * for tracing before its exec, and then follows its stops until it ends. Where standard error is
 * captured, it goes to a temporary file read after the child has ended, so it needs no draining
 * meanwhile.
 */
#include "child.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Makes the null-terminated array that exec and spawn expect. The pointers lead into the strings
// themselves, so `texts` must outlive the result and stay unchanged.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& t : texts) result.push_back(t.data());
  result.push_back(nullptr);
  return result;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A new empty file for one run's standard error; the caller removes it.
std::string temp_file() {
  char name[] = "/tmp/swd-bench-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("cannot create a temporary file");
  close(fd);
  return name;
}

// Follows the shell's convention: an exit with 3 gives 3, an end by signal 9 gives 137.
int exit_status(int wstatus) { return WIFSIGNALED(wstatus) ? 128 + WTERMSIG(wstatus) : WEXITSTATUS(wstatus); }

int wait_for(pid_t pid) {
  int wstatus = 0;
  // A signal to this process can interrupt the wait, which is then simply repeated.
  while (::waitpid(pid, &wstatus, 0) < 0)
    if (errno != EINTR) throw std::runtime_error("cannot wait for a child");
  return exit_status(wstatus);
}

// The high-water mark of the resident memory of process `pid`, in KiB.
long peak_of(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // substr(6) drops the label; stol skips the blanks and stops before the unit, so "VmHWM:
    // 5120 kB" gives 5120.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// Follows a child that asked to be traced, through its exec, to its end; its
// status, and its peak memory as it stood when it was about to exit.
int follow_traced(pid_t pid, long& peak_kb) {
  int wstatus = 0;
  // A successful exec stops a traced child with SIGTRAP, and the options can only be set while it
  // is stopped. A child that left with 127 before its exec is already gone, so its status is
  // returned and no peak is read.
  if (::waitpid(pid, &wstatus, 0) < 0 || !WIFSTOPPED(wstatus)) return exit_status(wstatus);
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
  ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  while (true) {
    if (::waitpid(pid, &wstatus, 0) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("cannot wait for a traced child");
    }
    if (!WIFSTOPPED(wstatus)) return exit_status(wstatus);
    // Other signals are handed on when the child continues, so it meets them as it would untraced.
    long signal = WSTOPSIG(wstatus);
    // An exit event shows as SIGTRAP with the event number in the byte above it. The process still
    // has its memory at this stop, so /proc can report the peak; after the exit it could not. The
    // SIGTRAP comes from tracing, so 0 is passed on in its place.
    if (wstatus >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      peak_kb = peak_of(pid);
      signal = 0;
    }
    ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(signal));
  }
}

struct Streams {
  const char* cwd = nullptr;  // null: this process's folder
  const char* log = nullptr;  // standard error's file; null: these streams
};

// Forks a child that asks to be traced and executes argv (env: null keeps this
// process's environment); only async-signal-safe calls run between fork and exec.
ChildResult start_traced(const std::vector<std::string>& argv, const std::vector<std::string>* env, Streams streams) {
  // Strings and pointer arrays are built before the fork because allocating memory in the child is
  // not async-signal-safe.
  std::vector<std::string> args = argv, vars = env ? *env : std::vector<std::string>{};
  std::vector<char*> arg_ptrs = pointers(args), env_ptrs = pointers(vars);
  char* const* child_env = env ? env_ptrs.data() : environ;
  ChildResult result;
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot start " + argv[0]);
  if (pid == 0) {
    if (streams.log) {
      const int in = ::open("/dev/null", O_RDONLY), out = ::open("/dev/null", O_WRONLY);
      // There is no O_CREAT: the log must already exist, as temp_file leaves it.
      const int err = ::open(streams.log, O_WRONLY | O_TRUNC);
      if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
    }
    // Tracing is requested last before the exec, whose stop the parent waits for first. A failure
    // here or in the exec shows up as status 127.
    if ((streams.cwd && ::chdir(streams.cwd) != 0) || ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(127);
    ::execvpe(arg_ptrs[0], arg_ptrs.data(), child_env);
    ::_exit(127);
  }
  result.status = follow_traced(pid, result.peak_kb);
  result.seconds = since(start);
  return result;
}

}  // namespace

ChildResult run_child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::filesystem::path& cwd, bool read_output) {
  const std::string log = temp_file();
  std::vector<std::string> args = argv, vars = env;
  std::vector<char*> arg_ptrs = pointers(args), env_ptrs = pointers(vars);
  int pipe_fds[2] = {-1, -1};
  // O_CLOEXEC keeps both original pipe ends out of the program; the duplicate made below as
  // descriptor 1 does not inherit the flag.
  if (read_output && ::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (read_output)
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_TRUNC, 0);

  ChildResult result;
  // The clock starts after the preparations, so only the spawn and the child's life are timed.
  const auto start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, arg_ptrs.data(), env_ptrs.data());
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a write end, the read loop below would never see the end of the
  // output.
  if (read_output) ::close(pipe_fds[1]);
  if (spawned != 0) {
    if (read_output) ::close(pipe_fds[0]);
    unlink(log.c_str());
    throw std::runtime_error("cannot start " + args[0]);
  }
  // The pipe is drained before the wait; a child that filled it would otherwise block and never
  // exit.
  if (read_output) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      // The initial -1 marks that nothing has arrived, and it remains if the child writes nothing.
      if (result.first_output < 0) result.first_output = since(start);
    }
    ::close(pipe_fds[0]);
  }
  result.status = wait_for(pid);
  result.seconds = since(start);
  result.output = slurp(log);
  unlink(log.c_str());
  return result;
}

ChildResult run_traced(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::filesystem::path& cwd) {
  const std::string log = temp_file();
  ChildResult result = start_traced(argv, &env, {cwd.c_str(), log.c_str()});
  result.output = slurp(log);
  unlink(log.c_str());
  return result;
}

ChildResult run_traced_here(const std::vector<std::string>& argv) { return start_traced(argv, nullptr, {}); }

}  // namespace bench
