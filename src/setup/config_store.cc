/*
 * Turns requests about configurations into a section, a key and a file, and hands them to the
 * shared settings module. Every change, and the reads of the main settings file through text and
 * value, run inside guarded, which makes a reported failure a FileFailure; the reads of include
 * lists, file lists and group files call the module directly. Changes to several keys go through
 * write_together, which holds the file while write_key is called for each. The lists are keys
 * numbered from 1 with a count under Number, so entries and count have to change together.
 */
#include "setup/config_store.h"

#include <cstdint>

#include "common/catalog.h"
#include "common/ini.h"
#include "common/ktomod1.h"
#include "common/text.h"

namespace setup {

namespace cat = common::catalog;

// Compares the failure count before and after the access, since a failure that was only counted
// would otherwise go unnoticed by the caller. The access has to return a value, because the result
// is kept in a variable until the count is checked; this is why the writing callers return true.
template <typename Access>
auto ConfigStore::guarded(const std::string& file, Access access) {
  // The settings module reports a failure and goes on (the file is left as it
  // was); every report counts in rt.failures, and a No to it ends the run.
  const int failures = ctx_.rt.failures;
  try {
    auto result = access();
    // The result is dropped once the count has moved, or whatever a failed read handed back would
    // pass for a stored setting.
    if (ctx_.rt.failures != failures) throw FileFailure{file};
    return result;
  } catch (const common::ProgramEnd&) {
    // Ending the run at the error becomes the same exception, so callers have one type to handle
    // whichever way the access failed.
    throw FileFailure{file};
  }
}

std::string ConfigStore::text(std::string_view key) {
  const std::string& file = ctx_.paths.settings_path;
  return guarded(file, [&] { return common::ini_getini_str(ctx_.rt, cat::kSetupSection, key, file); });
}

std::int16_t ConfigStore::value(std::string_view key, std::int16_t default_value) {
  const std::string& file = ctx_.paths.settings_path;
  return guarded(file, [&] { return common::ini_getini_val(ctx_.rt, cat::kSetupSection, key, default_value, file); });
}

void ConfigStore::write(std::string_view key, std::string_view value) {
  write_key(ctx_.paths.settings_path, cat::kSetupSection, key, value);
}

void ConfigStore::write_key(const std::string& file, std::string_view section, std::string_view key,
                            std::string_view value) {
  // Inside write_together this guard is nested in another. The outer one catches only ProgramEnd,
  // so a FileFailure thrown here passes straight through it and the remaining writes are skipped.
  guarded(file, [&] {
    common::ini_writeini_val(ctx_.rt, section, key, value, file);
    return true;
  });
}

template <typename Writes>
void ConfigStore::write_together(const std::string& file, Writes writes) {
  guarded(file, [&] {
    // The hold has to exist before the first write and be finished after the last. If a write
    // throws, finish is not reached. It runs inside the guard so that a failure it reports counts
    // too.
    common::HeldSettingsFile held(ctx_.rt, file);
    writes();
    held.finish();
    return true;
  });
}

void ConfigStore::write_settings(const std::vector<std::pair<std::string, std::string>>& keys) {
  write_together(ctx_.paths.settings_path, [&] {
    for (const auto& [key, value] : keys) write(key, value);
  });
}

std::int16_t ConfigStore::active(int n) { return value(cat::active_key(n), cat::kActiveDefault); }

std::int16_t ConfigStore::current() { return value(cat::kSwdCurrent, cat::kSwdCurrentDefault); }

std::string ConfigStore::include_list(int n) const { return ctx_.paths.data_path + cat::incl_ini(n); }

std::string ConfigStore::global_include_list() const {
  return ctx_.paths.data_path + std::string(cat::kGlobalIncludeFile);
}

std::string ConfigStore::file_list(int n) const { return ctx_.paths.data_path + cat::files_ini(n); }

std::string ConfigStore::config_dir(int n) const { return ctx_.paths.data_path + cat::config_dir(n); }

std::string ConfigStore::archive(int n) const { return config_dir(n) + cat::archive_name(n); }

// Blank entries are kept, so entry i is at index i - 1 of the result; remove_include_entry depends
// on that. A count of 0 or less gives an empty list.
std::vector<std::string> ConfigStore::include_entries(const std::string& list) {
  const int count = common::ini_getini_val(ctx_.rt, cat::kIncludeSection, cat::kNumber,
                                           cat::kNumberDefault, list);
  std::vector<std::string> entries;
  for (int i = 1; i <= count; ++i)
    entries.push_back(common::ini_getini_str(ctx_.rt, cat::kIncludeSection, cat::p_key(i), list));
  return entries;
}

std::string ConfigStore::include_count_problem(const std::string& list) {
  const int count = common::ini_getini_val(ctx_.rt, cat::kIncludeSection, cat::kNumber, cat::kNumberDefault, list);
  if (count < 0) return list + " counts " + std::to_string(count) + " entries (Number)";
  // Only the key right after the count is looked at: with Number=3 that is P4. The largest 16-bit
  // count is left out, as its successor would not fit the type.
  if (count < INT16_MAX && !common::is_blank(common::ini_getini_str(ctx_.rt, cat::kIncludeSection, cat::p_key(count + 1), list)))
    return list + " holds entry P" + std::to_string(count + 1) + " past its count of " + std::to_string(count) +
           " (Number), which no save reads";
  return {};
}

void ConfigStore::add_include_entries(const std::string& list,
                                      const std::vector<std::string>& patterns) {
  int count = common::ini_getini_val(ctx_.rt, cat::kIncludeSection, cat::kNumber,
                                     cat::kNumberDefault, list);
  // Numbering goes on from the present count, which the lambda raises as it writes: with Number=3,
  // two patterns become P4 and P5, and Number is then written as 5.
  write_together(list, [&] {
    for (const std::string& pattern : patterns)
      write_key(list, cat::kIncludeSection, cat::p_key(++count), pattern);
    write_key(list, cat::kIncludeSection, cat::kNumber, std::to_string(count));
  });
}

void ConfigStore::keep_include_entries(const std::string& list, int count) {
  // The old size is needed to know which keys to empty: with 5 entries and a count of 3, P4 and P5
  // are emptied and Number becomes 3. A count above the old size empties nothing but is still
  // written to Number, so callers must not pass one.
  const int now = static_cast<int>(include_entries(list).size());
  write_together(list, [&] {
    for (int i = count + 1; i <= now; ++i) write_key(list, cat::kIncludeSection, cat::p_key(i), "");
    write_key(list, cat::kIncludeSection, cat::kNumber, std::to_string(count));
  });
}

bool ConfigStore::saves_groups(int n) {
  return common::ini_getini_val(ctx_.rt, cat::kIncludeSection, cat::kProgman, cat::kProgmanDefault,
                                include_list(n)) != 0;
}

void ConfigStore::set_saves_groups(int n, bool saves) {
  write_key(include_list(n), cat::kIncludeSection, cat::kProgman, saves ? "1" : "0");
}

bool ConfigStore::remove_include_entry(const std::string& list, int k) {
  std::vector<std::string> entries = include_entries(list);
  if (k < 1 || k > static_cast<int>(entries.size())) return false;
  const std::vector<std::string> before = entries;
  // Example: from A, B, B, C, removing entry 2 leaves A, B, C. P2 already holds B and is not
  // written, P3 becomes C, P4 is emptied and Number becomes 3.
  entries.erase(entries.begin() + (k - 1));
  write_together(list, [&] {
    // Only the keys whose value changes: empty entries of a long list stay as
    // they are.
    for (int i = k; i <= static_cast<int>(entries.size()); ++i)
      if (entries[i - 1] != before[i - 1]) write_key(list, cat::kIncludeSection, cat::p_key(i), entries[i - 1]);
    // The last key is emptied, which reads as absent, and the count comes down.
    write_key(list, cat::kIncludeSection, cat::p_key(static_cast<int>(entries.size()) + 1), "");
    write_key(list, cat::kIncludeSection, cat::kNumber, std::to_string(entries.size()));
  });
  return true;
}

std::vector<SavedFile> ConfigStore::saved_files(int n) {
  const std::string list = file_list(n);
  const int count = common::ini_getini_val(ctx_.rt, cat::kCopyFilesSection, cat::kNumber,
                                           cat::kNumberDefault, list);
  // Whole, as the restore reads them: a name or place longer than the limit of
  // other values is still the file the restore puts back.
  std::vector<std::string> keys;
  // Names and places alternate in the request, so the values are expected back as S1, D1, S2, D2
  // and are paired two by two below. The order of the two pushes decides which value becomes the
  // name.
  for (int k = 1; k <= count; ++k) {
    keys.push_back(cat::s_key(k));
    keys.push_back(cat::d_key(k));
  }
  std::vector<std::string> values = common::ini_getini_whole_keys(ctx_.rt, cat::kCopyFilesSection, keys, list);
  std::vector<SavedFile> files;
  for (std::size_t i = 0; i + 1 < values.size(); i += 2)
    files.push_back({std::move(values[i]), std::move(values[i + 1])});
  return files;
}

std::vector<std::string> ConfigStore::group_files() {
  const std::string progman = ctx_.paths.win_path + std::string(cat::kProgmanFile);
  std::vector<std::string> files;
  // Group numbers start at 0 and may have gaps; only an unbroken run of misses ends the scan. With
  // groups 0, 1 and 5 set and a limit of nine, the misses at 2 to 4 are forgotten at 5, and the
  // scan ends after 14.
  for (int g = 0, misses = 0; misses < cat::kGroupScanMisses; ++g) {
    std::string path = common::ini_getini_str(ctx_.rt, cat::kGroupsSection, cat::group_key(g), progman);
    if (common::is_blank(path)) {
      ++misses;
    } else {
      files.push_back(std::move(path));
      misses = 0;
    }
  }
  return files;
}

}  // namespace setup
