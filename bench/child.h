// Runs a host program as a child process without a terminal: standard input from
// /dev/null, standard output and error into one file. The caller learns the wall
// time, the exit status and the peak resident memory of the child (the largest of
// the child and the children it waited for, as the kernel reports it).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct ChildResult {
  int status = -1;        // exit status; -1 when it did not exit normally
  double seconds = 0;     // wall time from start to end
  long peak_kb = 0;       // peak resident set size in KiB
  std::string output;     // standard output and error together
};

// Runs argv[0] (found on PATH when it holds no slash) with exactly `env` as its
// environment, in the host folder `cwd`.
ChildResult run_child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::filesystem::path& cwd);

}  // namespace bench
