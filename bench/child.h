// Runs a host program as a child process without a terminal: standard input from
// /dev/null, standard output to /dev/null, standard error kept. The caller learns
// the wall time and the exit status, and on request the peak resident memory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct ChildResult {
  int status = -1;        // exit status; -1 when it did not exit normally
  double seconds = 0;     // wall time from start to end
  long peak_kb = 0;       // peak resident set size in KiB, when measured
  std::string output;     // what it wrote to standard error
};

// Runs argv[0] (found on PATH when it holds no slash) with exactly `env` as its
// environment, in the host folder `cwd`.
ChildResult run_child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::filesystem::path& cwd);

// The same, measuring the peak memory with /usr/bin/time: the kernel's figure for
// a child spawned from this process would include this process's own pages, as the
// child starts in a copy of them; time(1) is small, so its child's figure is the
// program's own (and that of the children it waits for, the archiver's included).
ChildResult run_measured(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::filesystem::path& cwd);

}  // namespace bench
