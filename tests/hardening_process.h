// For the hardening tests of the real programs: a new temporary folder for a
// drive, and the start of a program without a terminal (standard input and output
// /dev/null, standard error into a file or /dev/null), with exactly the
// environment given, in a host folder.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace hardening {

// Creates a new empty folder in the temporary directory, its name beginning so.
std::filesystem::path temp_folder(const std::string& prefix);

// Starts `program` with `args`; throws std::runtime_error when it cannot start.
pid_t spawn(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::filesystem::path& cwd, const std::filesystem::path& err_file = "/dev/null");

// Waits for the child; its exit status, -1 when it did not exit normally.
int wait_exit(pid_t pid);

}  // namespace hardening
