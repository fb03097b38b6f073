// swdsetup check: everything that would make a switch fail or surprise.
#include <zip.h>

#include <iostream>
#include <set>

#include "common/catalog.h"
#include "dos/cp850.h"
#include "dos/error.h"
#include "setup/commands.h"
#include "setup/config_store.h"

namespace setup {
namespace {

namespace cat = common::catalog;

class Checker {
 public:
  explicit Checker(Context& ctx) : ctx_(ctx), store_(ctx) {}

  int run() {
    check_includes("the global include list", store_.global_include_list());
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

  void check_configuration(int n) {
    const std::string dir = store_.config_dir(n);
    const std::string name = "configuration " + std::to_string(n);
    check_includes("the include list of " + name, store_.include_list(n));
    if (!ctx_.rt.fs.dir_exists(dir)) {
      problem(name + ": its configuration directory " + dir + " is missing");
      return;
    }
    check_host_names(dir + "*.*");
    std::set<std::string> archived;
    const std::string archive = store_.archive(n);
    if (ctx_.rt.fs.file_exists(archive)) archived = check_archive(name, archive);
    for (const SavedFile& file : store_.saved_files(n)) {
      if (ctx_.rt.fs.file_exists(dir + file.name) || archived.count(dos::upper(file.name))) continue;
      problem(name + ": its file list names " + file.name + " (from " + file.from +
              "), which is neither in " + dir + " nor in its archive");
    }
  }

  void check_includes(const std::string& which, const std::string& list) {
    const std::vector<std::string> entries = store_.include_entries(list);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::string entry = "entry P" + std::to_string(i + 1) + " of " + which;
      if (entries[i].empty())
        problem(entry + " is empty");
      else if (ctx_.rt.fs.find_files(entries[i]).empty())
        problem(entry + ", " + entries[i] + ", matches no file");
      if (!entries[i].empty()) check_host_names(entries[i]);
    }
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

  // Reads every entry of the archive back (libzip checks each CRC) and gives the
  // upper-cased names of the entries that read clean.
  std::set<std::string> check_archive(const std::string& name, const std::string& archive) {
    std::set<std::string> names;
    int error = 0;
    zip_t* zip = zip_open(ctx_.rt.fs.host_path(archive).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!zip) {
      problem(name + ": its archive " + archive + " cannot be read as a ZIP archive");
      return names;
    }
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      const char* entry = zip_get_name(zip, i, ZIP_FL_ENC_GUESS);
      if (entry && reads_clean(zip, i))
        names.insert(dos::upper(dos::from_utf8(entry)));
      else
        problem(name + ": entry " + std::string(entry ? entry : "?") + " of " + archive +
                " does not test clean");
    }
    zip_discard(zip);
    return names;
  }

  static bool reads_clean(zip_t* zip, zip_int64_t index) {
    zip_file_t* file = zip_fopen_index(zip, index, 0);
    if (!file) return false;
    char buffer[65536];
    zip_int64_t got;
    while ((got = zip_fread(file, buffer, sizeof buffer)) > 0) {
    }
    return zip_fclose(file) == 0 && got == 0;
  }

  void check_group_files() {
    for (const std::string& group : store_.group_files())
      if (!ctx_.rt.fs.file_exists(group))
        problem("the group file " + group + ", named in progman.ini, is missing");
  }

  Context& ctx_;
  ConfigStore store_;
  int problems_ = 0;
  std::set<std::string> unreachable_;  // the files without a DOS name named so far
};

}  // namespace

int check_command(Context& ctx, const Args& args) {
  if (!args.empty()) return kUsage;
  return Checker(ctx).run();
}

}  // namespace setup
