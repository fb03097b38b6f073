// Typed access to the settings of configurations: the main settings file, the
// include lists and the file lists in the data directory. Every access goes
// through the shared settings module; the changes of an include list's entries
// rewrite it once, so that a run cut off on the way leaves it as it was or whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "setup/setup.h"

namespace setup {

// Thrown by an access that the settings module reported as failed (or that the
// user stopped at its File Error): the file it could not read or change.
struct FileFailure {
  std::string path;
};

struct SavedFile {
  std::string name;  // the copy's name in the configuration directory
  std::string from;  // where it belongs
};

class ConfigStore {
 public:
  explicit ConfigStore(Context& ctx) : ctx_(ctx) {}

  // A key of the main settings file. These and every change throw FileFailure
  // when the settings module reports a failure.
  std::string text(std::string_view key);
  std::int16_t value(std::string_view key, std::int16_t default_value);
  void write(std::string_view key, std::string_view value);
  // Keys of the main settings file written with one rewrite of it.
  void write_settings(const std::vector<std::pair<std::string, std::string>>& keys);

  std::int16_t active(int n);
  std::int16_t current();

  // DOS paths in the data directory.
  std::string include_list(int n) const;   // INCLn.INI
  std::string global_include_list() const;  // INCLGLBL.INI
  std::string file_list(int n) const;      // FILESn.INI
  std::string config_dir(int n) const;     // SWDn\ (with its backslash)
  std::string archive(int n) const;        // SWDn\SWDn.ZIP

  std::vector<std::string> include_entries(const std::string& list);
  // Why changes to an include list's entries would go wrong, or the empty text:
  // a Number below 0, or an entry past the Number (P<Number+1>), which no save
  // reads and an added entry would take the place of.
  std::string include_count_problem(const std::string& list);
  void add_include_entries(const std::string& list, const std::vector<std::string>& patterns);
  // Takes an include list back to its first `count` entries, with one rewrite.
  void keep_include_entries(const std::string& list, int count);
  bool saves_groups(int n);  // "Progman" of the configuration's own include list
  void set_saves_groups(int n, bool saves);
  // Removes entry k (from 1) of an include list; the later ones move up one.
  // False when there is no entry k.
  bool remove_include_entry(const std::string& list, int k);
  // The names and places of configuration n's file list, each read whole, as
  // the restore reads them.
  std::vector<SavedFile> saved_files(int n);

  // The group files that Program Manager's settings name, scanned as a save
  // scans them (nine misses in a row end the list).
  std::vector<std::string> group_files();

 private:
  // One key of a settings file, written or FileFailure.
  void write_key(const std::string& file, std::string_view section, std::string_view key,
                 std::string_view value);
  // Runs `writes` (write_key calls on `file`) as one rewrite of the file.
  template <typename Writes>
  void write_together(const std::string& file, Writes writes);
  // Runs one access of the settings module on `file`; FileFailure when it reported one.
  template <typename Access>
  auto guarded(const std::string& file, Access access);

  Context& ctx_;
};

}  // namespace setup
