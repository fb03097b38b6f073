// The DOS command interpreter and the start of a program in the current one's
// place. A command line is split at blanks into a program and its arguments and
// the program is started directly, never through a shell, so that no character
// of a path changes what runs. The program is looked for, each time by a name
// compared case-insensitively: at its DOS path when the word holds a drive or a
// backslash; in the current DOS directory; beside the running executable; on the
// host PATH. The child inherits the environment and runs in the host folder of the
// current DOS directory; its arguments are the DOS texts (converted to UTF-8).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dos/filesystem.h"

namespace dos {

struct Command {
  std::filesystem::path program;    // the host file found
  std::vector<std::string> args;    // code page 850, without the program
  std::filesystem::path host_cwd;   // where the child runs
};

// Starts commands; tests put a recording runner in its place.
class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Starts the command and waits for it; returns its exit status. Throws Error
  // (53) when the program cannot be started.
  virtual int run(const Command& command) = 0;
};

// Starts real child processes (posix_spawn, no shell).
class HostCommandRunner : public CommandRunner {
 public:
  int run(const Command& command) override;
};

// Splits a DOS command line and finds its program; throws Error(kFileNotFound)
// when the program is found nowhere, Error(kIllegalFunctionCall) for an empty line.
Command parse_command(const FileSystem& fs, std::string_view command_line);

// A command from its program word and its arguments as they are, none split at
// blanks: for a program whose path or arguments may hold blanks. The program is
// found as parse_command finds it; 53 when it is found nowhere.
Command make_command(const FileSystem& fs, std::string_view program, std::vector<std::string> args);

// Runs a command line through the interpreter: parse_command, then runner.run.
int run_command(const FileSystem& fs, CommandRunner& runner, std::string_view command_line);

// The folder of the running executable.
std::filesystem::path executable_dir();

// The command tail DOS hands a program: the host arguments (UTF-8) joined with
// single blanks, in code page 850.
std::string command_tail(const std::vector<std::string>& host_args);

// The text a program takes from its command tail: leading blanks removed and a
// to z in capitals; every other character, trailing blanks included, as given.
std::string command_text(std::string_view tail);

// Replaces the current process by the host executable (execv, no arguments).
// Returns only on failure, with the error code.
int exec_program(const std::filesystem::path& host_program);

}  // namespace dos
