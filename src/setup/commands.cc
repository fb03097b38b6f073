#include "setup/commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>

#include "common/catalog.h"
#include "common/ktomod1.h"
#include "common/own_files.h"
#include "dos/error.h"
#include "forms/text_layout.h"
#include "setup/config_store.h"
#include "setup/cut_switch.h"
#include "setup/password_prompt.h"

namespace setup {
namespace {

namespace cat = common::catalog;

// The longest value the starter reads back whole.
constexpr std::size_t kValueLimit = 145;

std::string yes_no(bool yes) { return yes ? "yes" : "no"; }

// Whether a configuration shows up in the list: active, or with any of its own
// settings or files present.
bool has_settings(Context& ctx, ConfigStore& store, int n) {
  if (store.active(n) != 0) return true;
  if (!store.text(cat::swd_txt_key(n)).empty() || !store.text(cat::pwd_key(n)).empty()) return true;
  return ctx.rt.fs.file_exists(store.include_list(n)) || ctx.rt.fs.file_exists(store.file_list(n));
}

// "from", "to", "from and to", each with "(asks)" when its question is on.
std::string reboot_flags(ConfigStore& store, int n) {
  std::string flags;
  auto add = [&](std::string_view word, const std::string& key, const std::string& prompt_key) {
    if (store.value(key, cat::kRebootDefault) != 1) return;
    if (!flags.empty()) flags += ", ";
    flags += word;
    if (store.value(prompt_key, cat::kRebootDefault) == 1) flags += " (asks)";
  };
  add("from", cat::rebootfrom_key(n), cat::rebootpromptfrom_key(n));
  add("to", cat::rebootto_key(n), cat::rebootpromptto_key(n));
  return flags.empty() ? "no" : flags;
}

std::string save_on_switch(ConfigStore& store, int n) {
  if (store.value(cat::sos_key(n), cat::kSosDefault) != 1) return "no";
  return store.value(cat::sosprompt_key(n), cat::kSospromptDefault) == 1 ? "yes (asks)" : "yes";
}

// The list's columns, at most 79 wide in all: number, * for the current one or
// - for an inactive one, description (cut), password, saved files, how they are
// kept, reboot flags, save on switch.
constexpr std::size_t kDescriptionWidth = 21;
constexpr std::size_t kRebootWidth = 22;

std::string fitted(const std::string& text, std::size_t width) {
  if (text.size() > width) return text.substr(0, width - 3) + "...";
  return text + std::string(width - text.size(), ' ');
}

std::string right(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string list_columns(const std::string& number, char mark, const std::string& description,
                         const std::string& password, const std::string& files, const std::string& kept,
                         const std::string& reboot, const std::string& save) {
  return right(number, 2) + ' ' + mark + "  " + fitted(description, kDescriptionWidth) + ' ' + fitted(password, 3) +
         right(files, 6) + ' ' + fitted(kept, 7) + ' ' + fitted(reboot, kRebootWidth) + ' ' + save + '\n';
}

void list_line(Context& ctx, ConfigStore& store, int n, int current) {
  const char mark = n == current ? '*' : store.active(n) != 0 ? ' ' : '-';
  ctx.out << list_columns(std::to_string(n), mark, store.text(cat::swd_txt_key(n)),
                          yes_no(store.text(cat::pwd_key(n)).size() > 2), std::to_string(store.saved_files(n).size()),
                          ctx.rt.fs.file_exists(store.archive(n)) ? "archive" : "plain", reboot_flags(store, n),
                          save_on_switch(store, n));
}

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; });
}

// Why a text cannot be stored as one settings value that the starter reads back
// whole and that list and show can print as it is, or the empty text.
std::string value_problem(const std::string& what, const std::string& text) {
  if (text.size() > kValueLimit) return what + " is longer than 145 characters";
  if (text.find_first_of("\r\n") != std::string::npos) return what + " holds a line break";
  if (has_control_character(text)) return what + " holds a control character";
  return {};
}

// Why a file pattern cannot serve as an include entry, or the empty text; one
// with a control character is not shown back.
std::string pattern_problem(const std::string& pattern) {
  if (has_control_character(pattern)) return value_problem("a pattern", pattern);
  if (pattern.size() < 4 || pattern[1] != ':' || pattern[2] != '\\')
    return "\"" + pattern + "\" is not a full DOS path with drive (such as C:\\WINDOWS\\*.INI)";
  return value_problem("\"" + pattern + "\"", pattern);
}

// A pattern that names nothing but the data directory's own files names files
// that the switch manages itself, and that a save passes over.
int check_patterns(Context& ctx, const Args& patterns) {
  if (patterns.empty()) return refuse(ctx, "name at least one file pattern");
  const common::OwnFiles own(ctx.rt.fs, ctx.paths.data_path);
  for (const std::string& pattern : patterns) {
    if (std::string why = pattern_problem(pattern); !why.empty()) return refuse(ctx, why);
    if (own.contains_pattern(pattern))
      return refuse(ctx, "\"" + pattern + "\" names the data directory's own files (in " + ctx.paths.data_path +
                             "), which a switch manages itself and never saves");
  }
  return kOk;
}

// A pattern may name files that come later, so one that matches nothing now is
// kept, with a warning.
void warn_unmatched(Context& ctx, const Args& patterns) {
  for (const std::string& pattern : patterns) {
    std::vector<std::string> found;
    common::ignore_errors([&] { found = ctx.rt.fs.find_files(pattern); });
    if (found.empty()) ctx.err << "swdsetup: warning: \"" << pattern << "\" matches no file now\n";
  }
}

// The per-configuration keys that `set` may change (to 1 or 0), with their
// defaults and what 1 means.
struct FlagKey {
  std::string_view name;
  std::string (*key)(cat::KeyNumber);
  std::int16_t default_value;
  std::string_view meaning;
};
constexpr std::array<FlagKey, 8> kFlagKeys{{
    {"sos", cat::sos_key, cat::kSosDefault, "saved when the starter switches away from it"},
    {"sosprompt", cat::sosprompt_key, cat::kSospromptDefault, "asks before that save"},
    {"osgi", cat::osgi_key, cat::kOsgiDefault, "Reload Groups only: never restored"},
    {"rebootfrom", cat::rebootfrom_key, cat::kRebootDefault, "restarts after a switch away from it"},
    {"rebootpromptfrom", cat::rebootpromptfrom_key, cat::kRebootDefault, "asks before that restart"},
    {"rebootto", cat::rebootto_key, cat::kRebootDefault, "restarts after a switch to it"},
    {"rebootpromptto", cat::rebootpromptto_key, cat::kRebootDefault, "asks before that restart"},
    {"visible", cat::visible_key, cat::kVisibleDefault, "unused configurations show while it is current"},
}};

// Every key of the main settings file that belongs to one configuration.
constexpr std::array<std::string (*)(cat::KeyNumber), 11> kConfigKeys{
    cat::active_key,     cat::swd_txt_key,    cat::pwd_key,
    cat::sos_key,        cat::sosprompt_key,  cat::osgi_key,
    cat::rebootfrom_key, cat::rebootpromptfrom_key,
    cat::rebootto_key,   cat::rebootpromptto_key,
    cat::visible_key,
};

std::optional<std::string> flag_value(const std::string& text) {
  if (text == "1" || text == "yes" || text == "on") return "1";
  if (text == "0" || text == "no" || text == "off") return "0";
  return std::nullopt;
}

std::string lower_ascii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}


// The ordinary files of a configuration directory: its saved copies or archive.
std::vector<std::string> saved_copies(Context& ctx, ConfigStore& store, int n) {
  const std::string dir = store.config_dir(n);
  if (!ctx.rt.fs.dir_exists(dir)) return {};
  return ctx.rt.fs.find_files(dir + "*.*");
}

void remove_file_if_present(Context& ctx, const std::string& path) {
  if (ctx.rt.fs.file_exists(path)) ctx.rt.fs.remove_file(path);
}

// Whether the DOS directory `dir` (ending in "\") is a link on the host: the
// files seen through it are another folder's, which a delete must never reach.
bool is_link(Context& ctx, const std::string& dir) {
  struct stat entry;
  bool link = false;
  common::ignore_errors([&] {
    link = ctx.rt.fs.find(dir.substr(0, dir.size() - 1)).lstat(entry) && S_ISLNK(entry.st_mode);
  });
  return link;
}

// Deletes the ordinary files of a folder, and the folder where that empties it;
// a link in the folder's place goes itself, and what it leads to stays.
void delete_folder_files(Context& ctx, const std::string& dir) {
  if (is_link(ctx, dir)) {
    ctx.rt.fs.remove_file(dir.substr(0, dir.size() - 1));
    return;
  }
  if (!ctx.rt.fs.dir_exists(dir)) return;
  for (const std::string& name : ctx.rt.fs.find_files(dir + "*.*")) ctx.rt.fs.remove_file(dir + name);
  common::ignore_errors([&] { ctx.rt.fs.remove_dir(dir.substr(0, dir.size() - 1)); });
}

// Deletes the saved copies, and what a switch killed part-way can have left of
// the configuration: its staged copies and list, the copies a commit replaced
// and the names a pack took in, which its next save would otherwise clear.
void delete_saved_copies(Context& ctx, ConfigStore& store, int n) {
  for (const std::string& name : saved_copies(ctx, store, n)) ctx.rt.fs.remove_file(store.config_dir(n) + name);
  for (const std::string& dir : {cat::staged_dir(n), cat::replaced_dir(n), cat::packed_dir(n)})
    delete_folder_files(ctx, ctx.paths.data_path + dir);
  remove_file_if_present(ctx, ctx.paths.data_path + cat::staged_files(n));
}

// A configuration that was set up: active, or with an include list.
bool set_up(Context& ctx, ConfigStore& store, int n) {
  return store.active(n) != 0 || ctx.rt.fs.file_exists(store.include_list(n));
}

int refuse_not_set_up(Context& ctx, int n) {
  return refuse(ctx, "configuration " + std::to_string(n) + " is not set up (swdsetup new " +
                         std::to_string(n) + " ... makes it)");
}


// Empties each of the configuration's keys that holds a value: an empty value
// reads as an absent one, so a later `new` starts from the defaults.
void clear_config_keys(ConfigStore& store, int n) {
  for (const auto key : kConfigKeys)
    if (!store.text(key(n)).empty()) store.write(key(n), "");
}

// The starter-wide settings that `set --global` changes: the stored value for a
// given one, or nothing when it does not fit.
struct GlobalKey {
  std::string_view name;
  std::string_view key;
  std::string_view values;  // for the refusal
  std::optional<std::string> (*value)(const std::string&);
};

std::optional<std::string> colour_value(const std::string& text) {
  static const std::array<std::string_view, 8> kColours{"black", "red",     "green", "yellow",
                                                       "blue",  "magenta", "cyan",  "white"};
  const std::string name = lower_ascii(text);
  if (std::find(kColours.begin(), kColours.end(), name) == kColours.end()) return std::nullopt;
  return name;
}

// A folder with drive and backslash, or empty for the archivers beside DSWSTRT.
std::optional<std::string> folder_value(const std::string& text) {
  if (text.empty()) return text;
  if (text.size() < 3 || text[1] != ':' || text[2] != '\\' || !value_problem("", text).empty())
    return std::nullopt;
  return text.back() == '\\' ? text : text + '\\';
}

constexpr std::array<GlobalKey, 3> kGlobalKeys{{
    {"compress", cat::kCompressConfigs, "on or off", flag_value},
    {"archiver", cat::kPkzipPath, "a folder with drive, or \"\" for the ones beside DSWSTRT", folder_value},
    {"highlight", cat::kHighlightColor, "black, red, green, yellow, blue, magenta, cyan or white",
     colour_value},
}};

// Whether a save of configuration n takes the group files Program Manager names.
int set_progman(Context& ctx, int n, const std::string& text) {
  const std::optional<std::string> value = flag_value(lower_ascii(text));
  if (!value) return refuse(ctx, "\"" + text + "\" is not a value for progman (use 1 or 0)");
  ConfigStore store(ctx);
  if (!set_up(ctx, store, n)) return refuse_not_set_up(ctx, n);
  store.set_saves_groups(n, *value == "1");
  ctx.out << cat::kProgman << " = " << *value << " in " << store.include_list(n) << '\n';
  return kOk;
}

void show_entries(Context& ctx, ConfigStore& store, const std::string& title, const std::string& list) {
  const std::vector<std::string> entries = store.include_entries(list);
  ctx.out << title << " " << list << (entries.empty() ? ": none\n" : ":\n");
  for (std::size_t i = 0; i < entries.size(); ++i) ctx.out << "  " << i + 1 << ". " << entries[i] << '\n';
}

void show_saved(Context& ctx, ConfigStore& store, int n) {
  const std::string dir = store.config_dir(n);
  std::int64_t size = 0;
  for (const std::string& name : saved_copies(ctx, store, n)) size += ctx.rt.fs.file_size(dir + name);
  const bool archived = ctx.rt.fs.file_exists(store.archive(n));
  const std::vector<SavedFile> files = store.saved_files(n);
  ctx.out << "Saved files: " << files.size() << ", kept "
          << (archived ? "in the archive " + store.archive(n) : "as plain copies in " + dir) << ", " << size
          << " bytes\n";
  for (const SavedFile& file : files) ctx.out << "  " << file.name << " -> " << file.from << '\n';
}

int set_global(Context& ctx, const Args& args) {
  const std::string name = lower_ascii(args[1]);
  const auto global = std::find_if(kGlobalKeys.begin(), kGlobalKeys.end(),
                                   [&](const GlobalKey& g) { return g.name == name; });
  if (global == kGlobalKeys.end()) return refuse(ctx, "\"" + args[1] + "\" is not a global setting");
  const std::optional<std::string> value = global->value(global->name == "compress" ? lower_ascii(args[2]) : args[2]);
  if (!value) return refuse(ctx, "\"" + args[2] + "\" is not a value for " + name + " (use " +
                                 std::string(global->values) + ")");
  ConfigStore store(ctx);
  store.write(global->key, *value);
  ctx.out << global->key << " = " << *value << '\n';
  return kOk;
}

// A whole number of at most `most_digits` decimal digits and nothing else.
std::optional<int> decimal(const std::string& text, std::size_t most_digits) {
  if (text.empty() || text.size() > most_digits ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stoi(text);
}

// An include entry's number as swdsetup show gives it: 1 to 32767.
std::optional<int> entry_number(const std::string& text) {
  const std::optional<int> k = decimal(text, 5);
  return k && *k >= 1 && *k <= INT16_MAX ? k : std::nullopt;
}

// Takes back what a new that failed part-way wrote: the include list to the
// number of entries it had (none: it was not there), and the folder `made` for it.
void undo_new(Context& ctx, ConfigStore& store, const std::string& list, std::optional<int> entries,
              const std::string& made) {
  try {
    if (entries) {
      store.keep_include_entries(list, *entries);
    } else {
      remove_file_if_present(ctx, list);
    }
  } catch (const FileFailure&) {
    // Reported already; the failure of the new itself is what the run tells.
  }
  if (!made.empty()) common::ignore_errors([&] { ctx.rt.fs.remove_dir(made.substr(0, made.size() - 1)); });
}

}  // namespace

std::optional<int> config_number(const std::string& text) { return decimal(text, 2); }

int refuse(Context& ctx, const std::string& message) {
  ctx.err << "swdsetup: " << message << '\n';
  return kRefused;
}

int list_command(Context& ctx, const Args& args) {
  if (!args.empty()) return kUsage;
  ConfigStore store(ctx);
  const std::optional<CutSwitch> cut = cut_switch(ctx);
  const int current = cut ? current_after(*cut, store.current()) : store.current();
  std::vector<int> shown;
  for (int n = 0; n <= 99; ++n)
    if (has_settings(ctx, store, n)) shown.push_back(n);
  if (shown.empty()) {
    ctx.out << "No configuration is set up in " << ctx.paths.data_path << " (swdsetup new makes one)\n";
    return kOk;
  }
  ctx.out << list_columns("No", ' ', "Description", "Pwd", "Files", "Kept", "Reboot", "On switch");
  for (const int n : shown) list_line(ctx, store, n, current);
  ctx.out << "(* current, - inactive; (asks): asks first)\n";
  if (cut) {
    // Within the list's 80 columns, as its other lines.
    for (const std::string& line :
         forms::wrap_text("Note: " + cut_switch_text(*cut) + "; * marks the configuration current then.", 79))
      ctx.out << line << '\n';
  }
  return kOk;
}

int new_command(Context& ctx, const Args& args) {
  if (args.size() < 3) return kUsage;
  const std::optional<int> n = config_number(args[0]);
  if (!n) return refuse(ctx, "\"" + args[0] + "\" is not a configuration number from 0 to 99");
  ConfigStore store(ctx);
  if (store.active(*n) != 0) return refuse(ctx, "configuration " + args[0] + " is already active");
  if (!saved_copies(ctx, store, *n).empty())
    return refuse(ctx, store.config_dir(*n) + " still holds saved copies, which a switch would restore; clear them "
                       "with: swdsetup remove " + args[0] + " --delete-files");
  if (std::string why = value_problem("the description", args[1]); !why.empty()) return refuse(ctx, why);
  const Args patterns(args.begin() + 2, args.end());
  if (int status = check_patterns(ctx, patterns); status != kOk) return status;
  const std::string list = store.include_list(*n);
  if (std::string why = store.include_count_problem(list); !why.empty())
    return refuse(ctx, why + "; nothing was changed (write the list again as swdsetup show lists it)");
  // What could not be written is found before anything is: a new configuration
  // is made whole or not at all.
  for (const std::string& file : {ctx.paths.settings_path, list})
    if (!common::may_write(ctx.rt.fs, file)) return refuse(ctx, "you may not write " + file + "; nothing was changed");
  const std::string dir = store.config_dir(*n);
  const bool made = !ctx.rt.fs.dir_exists(dir);
  if (made && !ctx.rt.fs.find(dir.substr(0, dir.size() - 1)).absent)
    return refuse(ctx, dir.substr(0, dir.size() - 1) + " is not a directory, where configuration " + args[0] +
                           " keeps its saved copies; nothing was changed");
  if (made) ctx.rt.fs.make_dir(dir.substr(0, dir.size() - 1));
  const std::optional<int> entries =
      ctx.rt.fs.file_exists(list) ? std::optional<int>(store.include_entries(list).size()) : std::nullopt;
  try {
    store.add_include_entries(list, patterns);
    store.write_settings({{cat::swd_txt_key(*n), args[1]}, {cat::active_key(*n), "-1"}});
  } catch (const FileFailure&) {
    undo_new(ctx, store, list, entries, made ? dir : "");
    throw;
  }
  warn_unmatched(ctx, patterns);
  ctx.out << "Configuration " << *n << " is active, with " << patterns.size()
          << " include entries; its files are kept in " << dir << '\n';
  return kOk;
}

int include_command(Context& ctx, const Args& args) {
  if (args.size() < 2) return kUsage;
  ConfigStore store(ctx);
  std::string list;
  if (args[0] == "--global") {
    list = store.global_include_list();
  } else if (const std::optional<int> n = config_number(args[0])) {
    list = store.include_list(*n);
  } else {
    return refuse(ctx, "\"" + args[0] + "\" is not a configuration number from 0 to 99");
  }
  if (std::string why = store.include_count_problem(list); !why.empty())
    return refuse(ctx, why + "; nothing was changed (write the list again as swdsetup show lists it)");
  if (args[1] == "--remove") {
    if (args.size() != 3) return kUsage;
    const std::optional<int> k = entry_number(args[2]);
    if (!k || !store.remove_include_entry(list, *k))
      return refuse(ctx, list + " has no entry \"" + args[2] + "\" (swdsetup show lists them)");
    ctx.out << "Removed entry " << *k << " of " << list << '\n';
    return kOk;
  }
  const Args patterns(args.begin() + 1, args.end());
  if (int status = check_patterns(ctx, patterns); status != kOk) return status;
  store.add_include_entries(list, patterns);
  warn_unmatched(ctx, patterns);
  ctx.out << "Added " << patterns.size() << " include entries to " << list << '\n';
  return kOk;
}

int show_command(Context& ctx, const Args& args) {
  if (args.size() != 1) return kUsage;
  const std::optional<int> n = config_number(args[0]);
  if (!n) return refuse(ctx, "\"" + args[0] + "\" is not a configuration number from 0 to 99");
  ConfigStore store(ctx);
  if (!set_up(ctx, store, *n) && saved_copies(ctx, store, *n).empty()) return refuse_not_set_up(ctx, *n);
  ctx.out << "Configuration " << *n << ": \"" << store.text(cat::swd_txt_key(*n)) << "\""
          << (store.active(*n) != 0 ? "" : " (inactive)") << (store.current() == *n ? " (current)" : "")
          << "\npassword: " << yes_no(store.text(cat::pwd_key(*n)).size() > 2) << '\n';
  for (const FlagKey& flag : kFlagKeys)
    ctx.out << flag.name << " = " << (store.value(flag.key(*n), flag.default_value) == 1 ? "1" : "0") << "  (1: "
            << flag.meaning << ")\n";
  ctx.out << "progman = " << (store.saves_groups(*n) ? "1" : "0")
          << "  (1: the group files Program Manager names are saved too)\n";
  show_entries(ctx, store, "Include list", store.include_list(*n));
  show_entries(ctx, store, "Global include list", store.global_include_list());
  show_saved(ctx, store, *n);
  return kOk;
}

int describe_command(Context& ctx, const Args& args) {
  if (args.size() != 2) return kUsage;
  const std::optional<int> n = config_number(args[0]);
  if (!n) return refuse(ctx, "\"" + args[0] + "\" is not a configuration number from 0 to 99");
  if (std::string why = value_problem("the description", args[1]); !why.empty()) return refuse(ctx, why);
  ConfigStore store(ctx);
  if (!set_up(ctx, store, *n)) return refuse_not_set_up(ctx, *n);
  store.write(cat::swd_txt_key(*n), args[1]);
  ctx.out << "Configuration " << *n << " is \"" << args[1] << "\" now\n";
  return kOk;
}

int set_command(Context& ctx, const Args& args) {
  if (args.size() != 3) return kUsage;
  if (args[0] == "--global") return set_global(ctx, args);
  const std::optional<int> n = config_number(args[0]);
  if (!n) return refuse(ctx, "\"" + args[0] + "\" is not a configuration number from 0 to 99");
  const std::string name = lower_ascii(args[1]);
  if (name == "progman") return set_progman(ctx, *n, args[2]);
  const auto flag = std::find_if(kFlagKeys.begin(), kFlagKeys.end(),
                                 [&](const FlagKey& f) { return f.name == name; });
  if (flag == kFlagKeys.end()) return refuse(ctx, "\"" + args[1] + "\" is not a key that set changes");
  const std::optional<std::string> value = flag_value(lower_ascii(args[2]));
  if (!value) return refuse(ctx, "\"" + args[2] + "\" is not a value for " + name + " (use 1 or 0)");
  ConfigStore store(ctx);
  if (!set_up(ctx, store, *n)) return refuse_not_set_up(ctx, *n);
  const std::string key = flag->key(*n);
  store.write(key, *value);
  ctx.out << key << " = " << *value << '\n';
  return kOk;
}

int password_command(Context& ctx, const Args& args) {
  if (args.empty() || args.size() > 2) return kUsage;
  const std::optional<int> n = config_number(args[0]);
  if (!n) return refuse(ctx, "\"" + args[0] + "\" is not a configuration number from 0 to 99");
  if (args.size() == 2 && args[1] != "--clear") return kUsage;
  ConfigStore store(ctx);
  if (!set_up(ctx, store, *n)) return refuse_not_set_up(ctx, *n);
  if (args.size() == 2) {
    store.write(cat::pwd_key(*n), "");
    ctx.out << "Configuration " << *n << " has no password now\n";
    return kOk;
  }
  const std::optional<std::string> typed = ask_password(ctx);
  if (!typed) return refuse(ctx, "the two passwords differ, none was given, or it holds a character that code page 850 "
                                "cannot hold; nothing was stored");
  const std::string password = common::typed_form(*typed);
  if (std::optional<std::string> why = common::password_problem(password)) return refuse(ctx, *why);
  const std::optional<std::string> stored = common::scramble(password, ctx.key);
  if (!stored) return refuse(ctx, "SWDPWDBASE and SWDPWDBIAS leave no stored form for this password");
  store.write(cat::pwd_key(*n), *stored);
  ctx.out << "Configuration " << *n << " is protected by a password now\n";
  return kOk;
}

int remove_command(Context& ctx, const Args& args) {
  if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "--delete-files"))
    return kUsage;
  const std::optional<int> n = config_number(args[0]);
  if (!n) return refuse(ctx, "\"" + args[0] + "\" is not a configuration number from 0 to 99");
  ConfigStore store(ctx);
  const bool delete_files = args.size() == 2;
  // Saved copies left by an earlier remove may still be deleted.
  if (!set_up(ctx, store, *n) && !(delete_files && !saved_copies(ctx, store, *n).empty()))
    return refuse_not_set_up(ctx, *n);
  if (store.current() == *n) return refuse(ctx, "configuration " + args[0] + " is the current one");
  // The copies seen through a linked configuration folder may be another
  // configuration's or the user's own files.
  if (delete_files && is_link(ctx, store.config_dir(*n)))
    return refuse(ctx, store.config_dir(*n) + " is a link to another folder, whose files swdsetup does not delete; "
                       "nothing was removed");
  // Copies that cannot be deleted would outlive the settings that name them.
  if (delete_files && ctx.rt.fs.dir_exists(store.config_dir(*n)) && !ctx.rt.fs.writable(store.config_dir(*n)))
    return refuse(ctx, "the saved copies in " + store.config_dir(*n) +
                           " cannot be deleted (Permission denied); nothing was removed");
  clear_config_keys(store, *n);
  remove_file_if_present(ctx, store.include_list(*n));
  remove_file_if_present(ctx, store.file_list(*n));
  if (delete_files) delete_saved_copies(ctx, store, *n);
  ctx.out << "Configuration " << *n << " is removed: its settings, include list and file list are deleted"
          << (delete_files ? ", and so are its saved copies" : "; its saved copies stay in " + store.config_dir(*n))
          << '\n';
  return kOk;
}

}  // namespace setup
