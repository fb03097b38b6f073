// Runs a host program as a child process and reports how it ran. run_child
// starts it without a terminal: standard input from /dev/null, standard output
// to /dev/null (or read, to time its first output), standard error kept; the
// wall time covers start to end. run_traced also learns the program's own peak
// resident memory: it stops the child at its exit (ptrace's exit event, nothing
// else is traced) and reads the high-water mark of its memory then, a figure of
// that process alone, not of the process it was started from nor of its children.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct ChildResult {
  int status = -1;            // exit status; 128 + the signal when a signal ended it
  double seconds = 0;         // wall time from start to end
  double first_output = -1;   // seconds to its first byte on standard output, when read
  long peak_kb = 0;           // peak resident memory in KiB, when traced
  std::string output;         // what it wrote to standard error
};

// Runs argv[0] (found on PATH when it holds no slash) with exactly `env` as its
// environment, in the host folder `cwd`. With `read_output`, standard output is
// a pipe, read to its end, and the time of its first byte is noted.
ChildResult run_child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::filesystem::path& cwd, bool read_output = false);

// The same, traced for the peak memory; standard output to /dev/null.
ChildResult run_traced(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::filesystem::path& cwd);

// Runs argv[0] (a path) traced with this process's own streams, environment and
// folder; its status (as in ChildResult) and peak memory in KiB.
ChildResult run_traced_here(const std::vector<std::string>& argv);

}  // namespace bench
