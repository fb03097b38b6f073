// Child processes for the tests: a program started with its arguments, its
// environment, a working folder and a text as standard input, its standard output
// and error kept (standard error on a pseudo-terminal on request); or a copy of
// the test process running a function. A child is waited for with a time limit:
// one still running then is killed and the test fails. A child not waited for is
// killed when its handle goes.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testkit {

struct Spawn {
  std::string program;  // a path, or a name looked up on PATH
  std::vector<std::string> args{};
  // "NAME=value" each; the test's own environment when not given.
  std::optional<std::vector<std::string>> env{};
  std::filesystem::path cwd{};  // the test's own when empty
  std::string input{};          // standard input
  std::filesystem::path in_file{};  // standard input from this file (a FIFO, say) instead
  bool merge_err = false;       // standard error into standard output
  bool err_on_terminal = false;  // standard error on a new pseudo-terminal (its text kept, CR dropped)
  // As user and group 65534 (through setpriv) when the tests run as root, so that
  // permissions bind; a user other than root is unprivileged already. When that
  // user cannot reach the folder of the built programs (a checkout in a private
  // folder), the programs named by path, as the program or as an argument, run
  // from copies in a folder it can reach, side by side as they are built.
  bool unprivileged = false;
  rlim_t file_limit = RLIM_INFINITY;  // bounds every file it writes (a larger write kills it)
};

struct Outcome {
  int status = -1;  // the exit status; -1 when the child did not exit normally
  int signal = 0;   // the signal that ended it, if one did
  std::string out, err;
};

class Child {
 public:
  // Starts the program; throws std::runtime_error when it cannot start.
  static Child start(const Spawn& spawn);
  // Runs `body` in a copy of the test process; its result is the exit status.
  static Child fork(const std::function<int()>& body);

  Child(Child&& other) noexcept;
  Child& operator=(Child&&) = delete;
  ~Child();

  pid_t pid() const { return pid_; }
  void kill(int signal);
  // What the child has written to standard error so far.
  std::string err_so_far() const;
  // Waits for the end; after `limit` the child is killed and the test fails.
  Outcome wait(std::chrono::milliseconds limit = std::chrono::seconds(60));

 private:
  Child(pid_t pid, std::filesystem::path streams, int terminal = -1);
  // Takes what the child wrote on its terminal so far.
  void read_terminal();

  pid_t pid_ = -1;
  std::filesystem::path streams_;  // the folder of the standard streams' files
  int terminal_ = -1;              // the master side of its standard error's terminal
  std::string terminal_text_;
};

// Starts the program and waits for it.
Outcome run(const Spawn& spawn, std::chrono::milliseconds limit = std::chrono::seconds(60));

// The folder of the running test program, where every built program lies.
std::filesystem::path bin_dir();

// Makes user 65534 the owner of everything under `root` when the tests run as
// root, so that unprivileged children can work there.
void give_to_unprivileged(const std::filesystem::path& root);

}  // namespace testkit
