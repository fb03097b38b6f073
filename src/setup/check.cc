// swdsetup check: everything that would make a switch fail or surprise.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "archiver/zip_archive.h"
#include "common/catalog.h"
#include "common/ini.h"
#include "common/own_files.h"
#include "common/text.h"
#include "dos/cp850.h"
#include "dos/error.h"
#include "setup/archivers.h"
#include "setup/commands.h"
#include "setup/config_store.h"
#include "setup/cut_switch.h"
#include "starter/archive.h"
#include "starter/journal.h"
#include "starter/reboot.h"
#include "starter/staged_save.h"
#include "starter/stored_names.h"

namespace setup {
namespace {

namespace cat = common::catalog;

class Checker {
 public:
  explicit Checker(Context& ctx) : ctx_(ctx), store_(ctx), own_(ctx.rt.fs, ctx.paths.data_path) {}

  int run() {
    check_readable(ctx_.paths.settings_path);
    check_link("the settings file", ctx_.paths.settings_path);
    check_writable(ctx_.paths.data_path);
    check_writable(ctx_.paths.settings_path);
    check_journal();
    check_active_keys();
    check_compression();
    global_takes_ = check_includes("the global include list", "--global", store_.global_include_list());
    bool groups = false;
    for (int n = 0; n <= 99; ++n) {
      const int active = store_.active(n);
      if (active == 0) continue;
      if (active > 0)
        problem("Active" + std::to_string(n) + " is " + std::to_string(active) +
                ": an active entry must be -1, or the starter's start-up sum goes wrong");
      check_configuration(n);
      groups = groups || store_.saves_groups(n);
    }
    if (groups) check_group_files();
    if (problems_ == 0) ctx_.out << "No problems found.\n";
    return problems_ == 0 ? kOk : kRefused;
  }

 private:
  void problem(const std::string& text) {
    ctx_.out << "problem: " << text << '\n';
    ++problems_;
  }
  // What the user should know but need not fix; it does not fail the check.
  void note(const std::string& text) { ctx_.out << "note: " << text << '\n'; }

  // A journal that does not read as one stops every run of the starter.
  // A cut-off switch leaves the Windows files as no configuration has them.
  void check_journal() {
    const std::string path = starter::journal_path(ctx_.paths.data_path);
    starter::JournalRecord record;
    if (common::ignore_errors([&] { record = starter::read_journal(ctx_.rt, ctx_.paths.data_path); }) != 0) {
      problem("the switch journal " + path + " does not read as one, so DSWSTRT stops at its start; if no switch "
              "was cut off, delete it");
    } else if (const auto cut = cut_switch(ctx_, std::move(record)); cut && cut->running) {
      note(cut_switch_text(*cut) + "; check again once it has ended");
    } else if (cut) {
      problem(cut_switch_text(*cut) + " (its journal " + path + " stands); run DSWSTRT before Windows");
    }
  }

  void check_configuration(int n) {
    const std::string dir = store_.config_dir(n);
    const std::string name = "configuration " + std::to_string(n);
    std::vector<std::string> takes = global_takes_;
    const std::vector<std::string> own =
        check_includes("the include list of " + name, std::to_string(n), store_.include_list(n));
    takes.insert(takes.end(), own.begin(), own.end());
    check_bare_names(name, takes);
    check_archive_room(name, takes);
    check_settings(n);
    const std::string taken = starter::taken_work_folder(ctx_.rt, ctx_.paths.data_path, std::to_string(n));
    if (!taken.empty())
      problem(name + ": " + taken + " is a file or a link, where a save makes a folder of its own, so DSWSTRT "
              "refuses to save it; move it away");
    if (check_link(name + "'s configuration directory", dir)) return;
    if (!ctx_.rt.fs.dir_exists(dir)) {
      problem(name + ": its configuration directory " + dir + " is missing");
      return;
    }
    check_host_names(dir + "*.*");
    std::set<std::string> archived;
    const std::string archive = store_.archive(n);
    if (ctx_.rt.fs.file_exists(archive)) archived = check_archive(name, archive, dir);
    const std::string list = store_.file_list(n);
    if (!check_readable(list)) return;
    const int count = common::ini_getini_val(ctx_.rt, cat::kCopyFilesSection, cat::kNumber, cat::kNumberDefault, list);
    if (starter::copies_unlisted(ctx_.rt, starter::config_in(std::to_string(n), dir, list)))
      problem(name + ": its file list " + list + " is missing or names no saved file, though " + dir +
              " holds saved copies, so DSWSTRT refuses to switch to it");
    else if (count < 0)
      problem(name + ": its file list " + list + " counts " + std::to_string(count) +
              " entries, so a restore puts nothing back");
    const std::vector<SavedFile> files = store_.saved_files(n);
    std::vector<std::size_t> incomplete;  // the entries a restore passes over
    for (std::size_t k = 0; k < files.size(); ++k) {
      const SavedFile& file = files[k];
      if (!common::above_blank(file.name) || !common::above_blank(file.from)) {
        incomplete.push_back(k + 1);
        continue;
      }
      if (ctx_.rt.fs.file_exists(dir + file.name) || archived.count(dos::upper(file.name))) continue;
      problem(name + ": its file list names " + file.name + " (from " + file.from +
              "), which is neither in " + dir + " nor in its archive");
    }
    if (incomplete.size() == 1) {
      problem(name + ": entry " + std::to_string(incomplete[0]) + " of its file list " + store_.file_list(n) +
              " lacks the saved name (S) or the place (D), so a restore passes it over");
    } else if (!incomplete.empty()) {
      problem(name + ": " + std::to_string(incomplete.size()) + " entries of its file list " + store_.file_list(n) +
              ", the first entry " + std::to_string(incomplete[0]) +
              ", lack the saved name (S) or the place (D), so a restore passes them over");
    }
  }

  // Checks each entry of an include list and gives the files the list takes in,
  // as DOS paths in the order a save takes them (the last entry first).
  // `owner` is what swdsetup include takes for the list: a number or --global.
  std::vector<std::string> check_includes(const std::string& which, const std::string& owner,
                                          const std::string& list) {
    if (!check_readable(list)) return {};
    if (std::string why = store_.include_count_problem(list); !why.empty()) problem(which + ": " + why);
    const std::vector<std::string> entries = store_.include_entries(list);
    std::vector<std::vector<std::string>> takes;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::string entry = "entry P" + std::to_string(i + 1) + " of " + which;
      const std::string remove = "swdsetup include " + owner + " --remove " + std::to_string(i + 1);
      takes.push_back(check_entry(entry, entries[i], remove));
    }
    std::vector<std::string> all;
    for (auto at = takes.rbegin(); at != takes.rend(); ++at) all.insert(all.end(), at->begin(), at->end());
    return all;
  }

  // `remove` is the command line that takes the entry out.
  std::vector<std::string> check_entry(const std::string& entry, const std::string& pattern,
                                       const std::string& remove) {
    if (pattern.empty()) {
      problem(entry + " is empty");
      return {};
    }
    if (!on_mapped_drive(entry, pattern) || check_link(entry, pattern)) return {};
    if (own_.contains_pattern(pattern)) {
      problem(entry + ", " + pattern + ", names the data directory's own files (in " + ctx_.paths.data_path +
              "), which a switch manages itself, so a save passes it over; take it out with " + remove);
      return {};
    }
    const std::string full = ctx_.rt.fs.full_path(pattern);
    const std::string folder = full.substr(0, full.rfind('\\') + 1);
    check_links_matching(entry, folder, full.substr(folder.size()));
    std::vector<std::string> takes;
    for (const std::string& name : ctx_.rt.fs.find_files(pattern)) takes.push_back(folder + name);
    if (takes.empty()) problem(entry + ", " + pattern + ", matches no file");
    check_user_record(entry + ", " + pattern, takes);
    check_host_names(pattern);
    return takes;
  }

  // A path on a drive without a folder is not found by any program.
  bool on_mapped_drive(const std::string& entry, const std::string& pattern) {
    const char drive = pattern.size() > 1 && pattern[1] == ':' ? dos::upper(pattern[0]) : ctx_.rt.fs.current_drive();
    if (ctx_.rt.fs.has_drive(drive)) return true;
    problem(entry + ", " + pattern + ", lies on drive " + drive + ":, which is not mapped: set SWD_DRIVE_" + drive +
            " to its host folder");
    return false;
  }

  void check_user_record(const std::string& entry, const std::vector<std::string>& takes) {
    const std::string user = dos::upper(ctx_.paths.win_path + std::string(cat::kUserFile));
    for (const std::string& path : takes)
      if (dos::upper(path) == user)
        note(entry + ", takes in " + path +
             ": the user record travels with the configuration and is written again after each restore; "
             "leave it out of the entry to keep it out of the configuration");
  }

  // The links among the files that a wildcard would take in, which listings pass
  // over where they lead out (check_link has looked at a plain file name).
  void check_links_matching(const std::string& entry, const std::string& folder, const std::string& wildcard) {
    if (wildcard.find_first_of("*?") == std::string::npos || !ctx_.rt.fs.dir_exists(folder)) return;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(ctx_.rt.fs.host_path(folder), error)) {
      const std::string name = dos::from_utf8(item.path().filename().string());
      if (item.is_symlink(error) && dos::wildcard_match(wildcard, name)) check_link(entry, folder + name);
    }
  }

  // A save keeps the first file of a bare name under that name and stores each
  // further one from another folder under a name of its own.
  // With compression on, a save packs what it takes: PKZIP.EXE refuses files
  // that would unpack to more than PKUNZIP.EXE takes, and the save then fails.
  void check_archive_room(const std::string& name, const std::vector<std::string>& takes) {
    if (store_.value(cat::kCompressConfigs, cat::kCompressConfigsDefault) == 0) return;
    std::uint64_t total = 0;
    for (const std::string& path : takes) {
      std::int64_t size = 0;
      common::ignore_errors([&] { size = ctx_.rt.fs.file_size(path); });
      total += static_cast<std::uint64_t>(std::max<std::int64_t>(size, 0));
      if (total > archiver::kMostUnpacked) break;
    }
    if (total <= archiver::kMostUnpacked) return;
    problem(name + ": a save takes in more than the " + std::to_string(archiver::kMostUnpacked) +
            " bytes an archive may unpack to, so PKZIP.EXE refuses to pack it and every switch away from it "
            "fails; take files out of its include lists or turn compression off");
  }

  void check_bare_names(const std::string& name, const std::vector<std::string>& takes) {
    starter::StoredNames stored;
    for (const std::string& path : takes) {
      const std::string file = path.substr(path.rfind('\\') + 1);
      const std::string as = stored.name_for(file, path);
      if (as != file)
        note(name + " takes in two files named " + file + ": a save stores them apart, " + path + " as " + as +
             " (nothing to fix unless one of them should stay out)");
    }
  }

  // The keys of one configuration that ask the starter for something it cannot do.
  void check_settings(int n) {
    const std::string name = "configuration " + std::to_string(n);
    if (store_.value(cat::osgi_key(n), cat::kOsgiDefault) == 1)
      note(name + ": " + cat::osgi_key(n) + " is set, so the starter will refuse to restore it; "
           "clear it with swdsetup set " + std::to_string(n) + " osgi 0 if it should be restored");
    for (const std::string& key : {cat::rebootfrom_key(n), cat::rebootto_key(n)})
      if (store_.value(key, cat::kRebootDefault) == 1) check_reboot_program(name + ": " + key);
  }

  void check_reboot_program(const std::string& flag) {
    const std::string program = ctx_.paths.swd_path + std::string(starter::kRebootProgram);
    if (!ctx_.rt.fs.file_exists(program))
      problem(flag + " asks for a reboot, but " + program + " is missing: put the program that restarts "
              "the machine there");
    else if (access(ctx_.rt.fs.host_path(program).c_str(), X_OK) != 0)
      problem(flag + " asks for a reboot, but " + program + " is not executable: give it the execute "
              "permission");
  }

  void check_compression() {
    if (store_.value(cat::kCompressConfigs, cat::kCompressConfigsDefault) == 0) return;
    for (const std::string& missing : missing_archivers(ctx_, store_))
      problem(std::string(cat::kCompressConfigs) + " is on, but " + missing + ": install it or set " +
              std::string(cat::kPkzipPath) + " to its directory");
  }

  // The starter records every switch in the settings file, rewritten through a
  // temporary file in the data directory: it refuses to switch where the user
  // may not write either.
  void check_writable(const std::string& path) {
    if (!common::may_write(ctx_.rt.fs, path))
      problem("you may not write " + path + ", so DSWSTRT refuses to switch");
  }

  // The starter sees only Active0 to Active99, spelt in plain digits, and reads
  // a value that is no number as 0. An empty value is what swdsetup remove
  // leaves: a configuration taken out on purpose.
  void check_active_keys() {
    const std::string settings = std::string(cat::kSettingsFile);
    const std::string prefix = dos::upper(cat::active_key(""));
    for (const std::string& key : setup_keys()) {
      if (dos::upper(key).rfind(prefix, 0) != 0) continue;
      const std::string number = key.substr(prefix.size());
      const int n = configuration_of(number);
      if (n < 0) {
        problem(settings + ": the starter never reads the key " + key + ", as it reads only " +
                cat::active_key(0) + " to " + cat::active_key(99) + "; rename or remove it");
        continue;
      }
      const std::string value = store_.text(key);
      if (store_.active(n) == 0 && value != "0" && !value.empty())
        problem(settings + ": the starter reads " + key + "=" + value + " as 0, so configuration " + number +
                " is not active; write " + key + "=-1");
    }
  }

  // The configuration that a key's number names as the starter spells it (0 to
  // 99 in plain digits), or -1.
  static int configuration_of(const std::string& number) {
    for (int n = 0; n <= 99; ++n)
      if (std::to_string(n) == number) return n;
    return -1;
  }

  // The keys of the setup section of the settings file, as spelt there.
  std::vector<std::string> setup_keys() {
    const std::optional<std::string> bytes = contents(ctx_.paths.settings_path);
    std::vector<std::string> keys;
    if (!bytes) return keys;
    const std::string header = "[" + dos::upper(cat::kSetupSection) + "]";
    bool inside = false;
    std::size_t start = 0;
    while (start < bytes->size()) {
      std::size_t end = bytes->find('\n', start);
      if (end == std::string::npos) end = bytes->size();
      const std::string line = bytes->substr(start, end - start);
      start = end + 1;
      if (line.rfind("[", 0) == 0)
        inside = dos::upper(line).rfind(header, 0) == 0;
      else if (inside && line.find('=') != std::string::npos)
        keys.push_back(line.substr(0, line.find('=')));
    }
    return keys;
  }

  // Whether a settings file that exists reads as the starter needs it: whole,
  // without NUL bytes and without a byte-order mark that would hide its first
  // section.
  bool check_readable(const std::string& path) {
    const int code = common::ini_unreadable_code(ctx_.rt, path);
    std::string fault;
    if (code != 0) {
      fault = "cannot be read (" + dos::error_text(code) + ")";
    } else if (const std::optional<std::string> bytes = contents(path)) {
      if (bytes->find('\0') != std::string::npos)
        fault = "holds NUL bytes, which the starter does not read past";
      else if (bytes->rfind("\xEF\xBB\xBF", 0) == 0)
        fault = "begins with a UTF-8 byte-order mark, which hides its first section from the starter";
    }
    if (fault.empty()) return true;
    problem(path + " " + fault + ": write it again as a plain DOS text file");
    return false;
  }

  // The bytes of an ordinary file, or nothing.
  std::optional<std::string> contents(const std::string& path) {
    if (!ctx_.rt.fs.file_exists(path)) return std::nullopt;
    std::ifstream in(ctx_.rt.fs.host_path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Every program treats a path through a link that leads out of the drive's
  // folder (or nowhere) as not found. Names the first such link on the path.
  bool check_link(const std::string& what, const std::string& path) {
    std::string full = ctx_.rt.fs.full_path(path);
    if (full.size() > 3 && full.back() == '\\') full.pop_back();
    for (std::size_t end = 2; end < full.size();) {
      end = std::min(full.find('\\', end + 1), full.size());
      const std::string part = full.substr(0, end);
      if (part.find_first_of("*?") != std::string::npos) return false;
      try {
        const dos::FoundPath found = ctx_.rt.fs.find(part);
        if (found.absent) return false;
        if (!found.leads_out) continue;
        std::error_code error;
        problem(what + ": " + part + " is a link to " + std::filesystem::read_symlink(found.host, error).string() +
                ", outside the folder of drive " + full.substr(0, 2) + ", so every program treats it as not "
                "found; put the real folder or file inside the drive");
        return true;
      } catch (const dos::Error&) {
        return false;
      }
    }
    return false;
  }

  // The files that the pattern would take in but for host names that code page
  // 850 cannot hold: no DOS name reaches them, so a switch passes them over.
  // Each is named once, its unconvertible bytes escaped.
  void check_host_names(const std::string& pattern) {
    const std::vector<std::string> names = ctx_.rt.fs.files_without_dos_name(pattern);
    if (names.empty()) return;
    const std::string full = ctx_.rt.fs.full_path(pattern);
    const std::string folder = full.substr(0, full.rfind('\\') + 1);
    for (const std::string& host_name : names) {
      const std::string name = dos::escaped_from_utf8(host_name);
      if (!unreachable_.insert(folder + name).second) continue;
      problem("the file " + name + " in " + folder +
              " has a host name that code page 850 cannot hold: no DOS name reaches it, so no switch "
              "saves or restores it");
    }
  }

  // Tests the archive as PKUNZIP.EXE unpacks it into the configuration directory
  // `dir`, which a switch to the configuration has it do: any failure there
  // fails the switch. Gives the upper-cased names of the entries that test clean.
  std::set<std::string> check_archive(const std::string& name, const std::string& archive, const std::string& dir) {
    archiver::TestedArchive tested = archiver::test(ctx_.rt.fs, archive, dir);
    for (const auto& [entry, why] : tested.failures) {
      const std::string what = entry.empty() ? "its archive " + archive + " cannot be unpacked"
                                             : "entry " + entry + " of " + archive + " does not test clean";
      problem(name + ": " + what + " (" + why + "), so PKUNZIP.EXE and a switch to it fail");
    }
    return std::move(tested.clean);
  }

  void check_group_files() {
    for (const std::string& group : store_.group_files()) {
      if (own_.contains_file(group)) {
        problem("the group file " + group + ", named in progman.ini, is one of the data directory's own files, so "
                "a save passes it over");
      } else if (!ctx_.rt.fs.file_exists(group)) {
        problem("the group file " + group + ", named in progman.ini, is missing");
      }
    }
  }

  Context& ctx_;
  ConfigStore store_;
  const common::OwnFiles own_;
  int problems_ = 0;
  std::set<std::string> unreachable_;  // the files without a DOS name named so far
  std::vector<std::string> global_takes_;  // what the global include list takes in
};

}  // namespace

int check_command(Context& ctx, const Args& args) {
  if (!args.empty()) return kUsage;
  return Checker(ctx).run();
}

}  // namespace setup
