#include "setup/setup.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "common/catalog.h"
#include "common/ini.h"
#include "common/ktomod1.h"
#include "common/run_lock.h"
#include "common/swd_environment.h"
#include "common/text.h"
#include "dos/cp850.h"
#include "dos/dir_lock.h"
#include "dos/error.h"
#include "setup/commands.h"
#include "setup/config_store.h"
#include "setup/diff.h"
#include "setup/plan.h"
#include "starter/journal.h"

namespace setup {
namespace {

// A directory variable that must name an existing directory.
std::string directory(const common::Variable& variable, const dos::FileSystem& fs, std::string& problem) {
  const std::string name(variable.name);
  if (variable.value.empty()) {
    problem = name + " is not set: set it to the directory, with drive (C:\\...)";
    return {};
  }
  std::string path = common::with_backslash(variable.value);
  if (!fs.dir_exists(path)) {
    problem = name + ": " + path + " is not a directory";
    // A drive variable that maps no drive is the likelier cause.
    const auto unusable = fs.unusable_drives().find(dos::upper(path.front()));
    if (path.size() > 1 && path[1] == ':' && unusable != fs.unusable_drives().end())
      problem = unusable->second + ", so " + problem;
    return path;
  }
  // Full, as the starter takes it, so that every path shown names the drive.
  return common::with_backslash(fs.full_path(path));
}

struct Command {
  int (*run)(Context&, const Args&);
  bool changes;  // writes into the data directory
  const char* usage;
  const char* help;
};

const std::map<std::string, Command>& commands() {
  static const std::map<std::string, Command> table{
      {"list", {list_command, false, "list",
                "One line per configuration that is active or has settings, within 80\n"
                "columns: number, * for the current one (- inactive), description (cut),\n"
                "password, saved file count, archive or plain copies, reboot and\n"
                "save-on-switch flags; says so when no configuration is set up. After a\n"
                "cut-off switch, * marks the configuration current once DSWSTRT completes it."}},
      {"new", {new_command, true, "new N \"description\" PATTERN...",
               "Makes configuration N (0 to 99) active with its description and include list\n"
               "(full DOS file patterns such as C:\\WINDOWS\\*.INI) and creates its\n"
               "configuration directory. Refuses an N that is already active."}},
      {"include", {include_command, true,
                   "include N|--global PATTERN... | include N|--global --remove K",
                   "Adds file patterns to the include list of configuration N, or to the\n"
                   "global include list that every configuration saves; a pattern that matches\n"
                   "no file yet is added with a warning, one that names only the data directory's\n"
                   "own files (which a switch manages itself) is refused. --remove K takes out\n"
                   "entry K (as show numbers them) and moves the later ones up."}},
      {"set", {set_command, true, "set N KEY VALUE | set --global KEY VALUE",
               "Sets a flag of configuration N to 1 or 0. KEY: sos, sosprompt, osgi, rebootfrom,\n"
               "rebootpromptfrom, rebootto, rebootpromptto, visible, progman (its include\n"
               "list saves the group files too).\n"
               "--global sets what holds for every configuration: compress on|off (keep\n"
               "configurations as archives), archiver FOLDER (where PKZIP.EXE and\n"
               "PKUNZIP.EXE are, \"\" for beside DSWSTRT), highlight COLOUR (the current\n"
               "configuration's row: black, red, green, yellow, blue, magenta, cyan, white)."}},
      {"show", {show_command, false, "show N",
                "Everything about configuration N: description, flags with their meaning,\n"
                "include entries numbered, global entries, saved files with their places,\n"
                "archive or plain copies and their size."}},
      {"describe", {describe_command, true, "describe N TEXT",
                    "Gives configuration N the description TEXT (at most 145 characters, no control\n"
                    "characters)."}},
      {"plan", {plan_command, false, "plan T",
                "Tells what DSWSTRT /TP would do from here, without doing it: the completion of\n"
                "a cut-off switch, the save of the current configuration, the restore of T,\n"
                "the reboot and any question or password on the way, or the refusal it would\n"
                "meet. Writes nothing. Exit status 0 when the switch would go ahead, 1 when it\n"
                "would be refused."}},
      {"password", {password_command, true, "password N [--clear]",
                    "Asks twice (without echo) for the password of configuration N and stores it\n"
                    "in the scrambled form the starter reads; one line of standard input when it\n"
                    "is not a terminal. Small letters count as capitals; 2 to 144 characters from\n"
                    "! to z, no blanks. --clear removes the password."}},
      {"remove", {remove_command, true, "remove N [--delete-files]",
                  "Removes configuration N: its description, password and flags, its include\n"
                  "list and its file list; with --delete-files also its saved copies (a later\n"
                  "new N refuses while they are left), deleting nothing through a link. Refuses\n"
                  "the current one, and --delete-files where its directory is a link."}},
      {"check", {check_command, false, "check",
                 "Reports what would make a switch fail or surprise; exit status 1 when it finds\n"
                 "a problem. Each configuration's archive is tested as PKUNZIP.EXE unpacks it,\n"
                 "writing nothing; a cut-off switch, which DSWSTRT completes when it starts, is a\n"
                 "problem until then."}},
      {"diff", {diff_command, false, "diff N [--stat]",
                "Compares what a save of configuration N would take now with N's saved copies:\n"
                "changed, new (not held by N, so left in place by a switch to N) and missing\n"
                "files; settings files key by key, group files by title and items, others by\n"
                "size and time. --stat gives the counts only. Writes nothing. Exit status 0 when\n"
                "nothing differs, 1 when something does."}},
  };
  return table;
}

// The first line of the usage and one line per command.
std::string command_list() {
  std::string text = "usage: swdsetup COMMAND [ARGUMENTS]   (swdsetup COMMAND --help for one command)\n";
  for (const auto& [name, command] : commands()) text += "  swdsetup " + std::string(command.usage) + '\n';
  return text;
}

int usage(std::ostream& to, int status) {
  to << command_list();
  return status;
}

// Creates each missing directory of the data directory's path, as the starter
// does; gives those it made, outermost first.
std::vector<std::string> make_data_dir(dos::FileSystem& fs, const std::string& path) {
  std::vector<std::string> made;
  for (std::size_t end = path.find('\\', 3); end != std::string::npos; end = path.find('\\', end + 1)) {
    if (fs.dir_exists(path.substr(0, end + 1))) continue;
    fs.make_dir(path.substr(0, end));
    made.push_back(path.substr(0, end));
  }
  return made;
}

// Removes the directories a command made for nothing, innermost first, where
// they are still empty.
void remove_made_dirs(dos::FileSystem& fs, const std::vector<std::string>& made) {
  for (auto dir = made.rbegin(); dir != made.rend(); ++dir) common::ignore_errors([&] { fs.remove_dir(*dir); });
}

int run_command(Context& ctx, const Command& command, const Args& args) {
  // A change holds the data directory's lock throughout, so that no other
  // Swapdesk program reads or writes its files half-way through.
  std::optional<dos::DirLock> lock;
  std::vector<std::string> made;
  if (command.changes) {
    made = make_data_dir(ctx.rt.fs, ctx.paths.data_path);
    lock = dos::DirLock::acquire(ctx.rt.fs, ctx.paths.data_path, dos::kLockWait);
    if (!lock) return refuse(ctx, common::run_lock_message(ctx.paths.data_path));
    // A switch cut off part-way is completed by the starter's next run from the
    // configurations as they were: changing them before would leave it without
    // the copies and lists it needs, and the Windows files half switched.
    if (const auto journal = starter::standing_journal(ctx.rt.fs, ctx.paths.data_path)) {
      return refuse(ctx, "a cut-off switch is not complete yet (" + *journal +
                             ").\nRun DSWSTRT, which completes it, then try again.");
    }
  }
  // Settings that cannot be read would read as none: a listing of nothing, or
  // a change that leaves the file holding only its own key. check reports it
  // among its problems.
  if (command.run != check_command) {
    if (const int code = common::ini_unreadable_code(ctx.rt, ctx.paths.settings_path))
      return refuse(ctx, ctx.paths.settings_path + " cannot be read (" + dos::error_text(code) +
                             "); nothing was read or changed");
  }
  // A refused, mistyped or failed command leaves no data directory of a typo behind.
  const auto take_back_dirs = [&] {
    lock.reset();
    remove_made_dirs(ctx.rt.fs, made);
  };
  int status = kRefused;
  try {
    status = command.run(ctx, args);
  } catch (...) {
    take_back_dirs();
    throw;
  }
  // A File Error passed with Yes still leaves the command undone in part.
  if (status == kOk && ctx.rt.failures > 0) status = kRefused;
  if (status != kOk) take_back_dirs();
  if (status == kUsage) ctx.err << "usage: swdsetup " << command.usage << '\n';
  return status;
}

}  // namespace

Setting read_setting(const dos::Environment& env, const dos::FileSystem& fs) {
  Setting s;
  const common::SwdEnvironment vars = common::read_swd_environment(env);
  s.paths.win_path = directory(vars.win_path, fs, s.problem);
  if (s.problem.empty()) s.paths.swd_path = directory(vars.swd_path, fs, s.problem);
  if (s.problem.empty()) {
    // Taken as the starter takes it: empty or unset is SWDPATH; a missing
    // directory is created by the first command that changes anything.
    const common::Variable& data = vars.data_path;
    s.paths.data_path = s.paths.swd_path;
    if (!data.value.empty()) {
      try {
        s.paths.data_path = common::with_backslash(fs.full_path(data.value));
      } catch (const dos::Error& e) {
        s.problem = std::string(data.name) + ": " + data.value + ": " + dos::error_text(e.code());
      }
    }
    // A file where the data directory is to be: every command would fail on
    // it with no name given.
    const std::string dir = s.paths.data_path.substr(0, s.paths.data_path.size() - 1);
    bool file = false;
    common::ignore_errors([&] { file = !fs.find(dir).absent && !fs.dir_exists(s.paths.data_path); });
    if (s.problem.empty() && file)
      s.problem = std::string(data.value.empty() ? vars.swd_path.name : data.name) + ": " + s.paths.data_path +
                  " is not a directory";
  }
  s.paths.settings_path = s.paths.data_path + std::string(common::catalog::kSettingsFile);
  s.paths.user = vars.user.value;
  const std::optional<int> base = common::password_constant(vars.password_base, s.key.base);
  const std::optional<int> bias = common::password_constant(vars.password_bias, s.key.bias);
  if (s.problem.empty() && (!base || !bias))
    s.problem = "SWDPWDBASE and SWDPWDBIAS must be whole numbers from 0 to 255";
  if (base && bias) s.key = {*base, *bias};
  return s;
}

std::string usage_text() {
  return command_list() +
         "  swdsetup --help | -h | --version | -V\n"
         "\n"
         "Creates, lists, protects and checks the configurations that DSWSTRT reads.\n"
         "\n"
         "Environment (as for DSWSTRT; see DSWSTRT --help):\n"
         "  SWD_DRIVE_<L>            host folder of drive L: (A to Z)\n"
         "  SWDWINPATH, SWDPATH      the Windows and the Swapdesk directory, with drive\n"
         "                           (required)\n"
         "  SWDDATAPATH              the data directory (created when missing);\n"
         "                           SWDPATH when unset\n"
         "  SWDPWDBASE, SWDPWDBIAS   base and bias of the stored password form\n"
         "                           (defaults 48 and 10)\n"
         "\n"
         "Exit status: 0 done, 1 refused (or a problem found by check), 2 usage.\n";
}

std::optional<int> answer_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return usage(err, kUsage);
  if (args[0] == "--help" || args[0] == "help") {
    out << usage_text();
    return kOk;
  }
  const auto command = commands().find(args[0]);
  if (command == commands().end()) return usage(err, kUsage);
  if (std::find(args.begin() + 1, args.end(), "--help") == args.end()) return std::nullopt;
  out << "usage: swdsetup " << command->second.usage << "\n\n" << command->second.help << '\n';
  return kOk;
}

int run(Context& ctx, const std::vector<std::string>& args) {
  if (const std::optional<int> status = answer_command_line(args, ctx.out, ctx.err)) return *status;
  const auto command = commands().find(args[0]);
  try {
    return run_command(ctx, command->second, Args(args.begin() + 1, args.end()));
  } catch (const dos::Error& e) {
    return refuse(ctx, dos::error_text(e.code()));
  } catch (const FileFailure& e) {
    return refuse(ctx, e.path + " could not be read or written; nothing more was changed");
  } catch (const common::ProgramEnd&) {
    return kRefused;  // the user answered No to a File Error
  }
}

}  // namespace setup
