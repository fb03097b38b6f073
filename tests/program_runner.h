// For the tests of the real programs: a new temporary folder for a
// drive, and the start of a program without a terminal (standard streams from and
// into files, /dev/null unless told), with exactly the environment given, in a
// host folder, and on request as the unprivileged user.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace hardening {

// Creates a new empty folder in the temporary directory, its name beginning so.
std::filesystem::path temp_folder(const std::string& prefix);

// How a program is started.
struct Start {
  std::filesystem::path cwd{};  // the host folder it runs in
  std::filesystem::path in = "/dev/null";
  std::filesystem::path out = "/dev/null";
  std::filesystem::path err = "/dev/null";
  // As user and group 65534 (setpriv) when the tests run as root, as in CI, so
  // that permissions hold; a user other than root is unprivileged already.
  bool unprivileged = false;
  // The folder `cwd` is removed just before the program starts in it.
  bool remove_cwd = false;
};

// Starts `program` with `args`; throws std::runtime_error when it cannot start.
pid_t spawn(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
            const Start& start);
pid_t spawn(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::filesystem::path& cwd, const std::filesystem::path& err_file = "/dev/null");

// Waits for the child; its exit status, -1 when it did not exit normally.
int wait_exit(pid_t pid);

struct Outcome {
  int status = -1;  // -1: killed by a signal, or by `run` for taking too long
  std::string out, err;
};

// Runs `program` to its end with `input` as its standard input (start.in, out and
// err are not used); a run still going after `limit` is killed.
Outcome run(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
            Start start, const std::string& input = "", std::chrono::seconds limit = std::chrono::seconds(60));

// Makes the unprivileged user the owner of everything under `root` (when the
// tests run as root), so that its runs can work there.
void give_to_unprivileged(const std::filesystem::path& root);

}  // namespace hardening
