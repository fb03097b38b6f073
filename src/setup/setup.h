// swdsetup: creates, inspects and checks the configurations that the starter
// only reads. It finds the directories as the starter does (SWD_DRIVE_*,
// SWDWINPATH, SWDPATH, SWDDATAPATH, SWDPWDBASE, SWDPWDBIAS) and reads and writes
// every setting through the shared settings module, so the starter reads back
// exactly what it writes. A command that changes anything holds the lock on the
// data directory while it runs (common/run_lock.h) and refuses when another
// Swapdesk program keeps it past the wait.
//
// Exit status: 0 on success, 1 on a refusal (or a problem found by check), 2 on
// a usage error.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "common/runtime.h"
#include "common/password_form.h"

namespace setup {

enum Status { kOk = 0, kRefused = 1, kUsage = 2 };

struct Paths {
  std::string win_path;       // each ends in a backslash
  std::string swd_path;
  std::string data_path;
  std::string settings_path;  // data_path + "KTOSWD.INI"
  std::string user;           // SWDUSER
};

struct Context {
  common::Runtime& rt;
  Paths paths;
  common::PasswordKey key;
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool terminal = false;  // standard input is a terminal: passwords are asked without echo
};

// The paths and password key from the environment, or a message saying what is
// wrong with it.
struct Setting {
  Paths paths;
  common::PasswordKey key;
  std::string problem;
};
Setting read_setting(const dos::Environment& env, const dos::FileSystem& fs);

// The whole usage: every command, the environment and the exit statuses.
std::string usage_text();

// Answers what a command line (without the program name) asks of the command
// line alone: help ("--help" or "help" first writes usage_text() to `out`, a
// command with "--help" among its arguments that command's usage and
// explanation; status 0), and a missing or unknown command (the command list on
// `err`, status 2). Needs no environment and touches no file; nothing when the
// line names a command to run.
std::optional<int> answer_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Runs one command line (without the program name); answer_command_line first.
int run(Context& ctx, const std::vector<std::string>& args);

}  // namespace setup
