#include "starter/archive.h"

#include <algorithm>
#include <optional>

#include "archiver/zip_names.h"
#include "common/catalog.h"
#include "common/ini.h"
#include "dos/cp850.h"
#include "dos/error.h"
#include "dos/process.h"
#include "starter/name_set.h"
#include "starter/staged_save.h"

namespace starter {

namespace catalog = common::catalog;

namespace {

// What a pack or unpack that failed is reported as.
constexpr int kArchiverFailed = dos::kDeviceIoError;

// The names of the ordinary files in the working directory, from one listing;
// nothing when it cannot be listed.
std::optional<NameSet> files_in(common::Runtime& rt, const WorkingConfig& w) {
  std::optional<NameSet> present;
  common::ignore_errors([&] {
    NameSet listed;
    for (const std::string& name : rt.fs.find_files(w.dir + "*.*")) listed.add(name);
    present = std::move(listed);
  });
  return present;
}

// Every saved name that the working directory holds is deleted, errors
// ignored. The directory is listed once, so that the names a moving restore
// took away cost no failing removal each; a directory that cannot be listed has
// every name removed.
void delete_saved(common::Runtime& rt, const WorkingConfig& w, const std::vector<std::string>& names) {
  const std::optional<NameSet> present = files_in(rt, w);
  for (const std::string& name : names) {
    if (!present || present->contains(name)) common::ignore_errors([&] { rt.fs.remove_file(w.dir + name); });
  }
}

// Whether every file of the file list is in the working directory, as one
// listing of it shows.
bool all_unpacked(common::Runtime& rt, const WorkingConfig& w) {
  const std::vector<std::string> names = saved_names(rt, w);
  const std::optional<NameSet> present = files_in(rt, w);
  return present && std::all_of(names.begin(), names.end(),
                                [&](const std::string& name) { return present->contains(name); });
}

// A pack or unpack that did not give what it was asked for. Nothing may be put
// in place on top of it, so the program ends whatever the answer.
[[noreturn]] void archiver_failed(Starter& s, const WorkingConfig& w) {
  common::ktomod1_file_error(s.rt, kArchiverFailed, w.archive);
  common::ktomod1_end_program(s.rt, 1);
}

}  // namespace

WorkingConfig config_in(std::string_view number, std::string dir, std::string file_list) {
  std::string archive = dir + catalog::archive_name(number);
  return {std::string(number), std::move(dir), std::move(file_list), std::move(archive)};
}

WorkingConfig working_config(const StarterState& st, std::string_view number) {
  return config_in(number, st.data_path + catalog::config_dir(number), st.data_path + catalog::files_ini(number));
}

bool copies_unlisted(common::Runtime& rt, const WorkingConfig& w) {
  if (common::ini_unreadable_code(rt, w.file_list) != 0) return false;
  // The count first: the restore reads the list anyway, and a folder of
  // thousands of copies is listed only where the list names none.
  if (common::ini_getini_val(rt, catalog::kCopyFilesSection, catalog::kNumber, catalog::kNumberDefault, w.file_list) > 0)
    return false;
  bool copies = false;
  common::ignore_errors([&] { copies = rt.fs.has_ordinary_file(w.dir); });
  return copies;
}

ArchiverCall pack_call(const StarterState& st, const WorkingConfig& w) {
  return {st.pkzip_path + "PKZIP.EXE", {w.archive, w.dir + "*.*"}};
}

ArchiverCall unpack_call(const StarterState& st, const WorkingConfig& w) {
  return {st.pkzip_path + "PKUNZIP.EXE", {"-o", w.archive}};
}

std::string current_dir_text(std::string_view dir) {
  if (dir.size() > 3 && dir.back() == '\\') dir.remove_suffix(1);
  return std::string(dir);
}

int run_archiver(common::Runtime& rt, const ArchiverCall& call) {
  // Hiding the forms clears the screen; showing them draws it afresh.
  rt.ui.hide_all_forms();
  int status = 0;
  try {
    status = rt.runner.run(dos::make_command(rt.fs, call.program, call.args));
  } catch (...) {
    rt.ui.show_all_forms();
    throw;
  }
  rt.ui.show_all_forms();
  return status;
}

std::vector<std::string> saved_names(common::Runtime& rt, const WorkingConfig& w) {
  const int count = common::ini_getini_val(rt, catalog::kCopyFilesSection, catalog::kNumber,
                                           catalog::kNumberDefault, w.file_list);
  std::vector<std::string> keys;
  for (int k = 1; k <= count; ++k) keys.push_back(catalog::s_key(k));
  std::vector<std::string> names = common::ini_getini_whole_keys(rt, catalog::kCopyFilesSection, keys, w.file_list);
  std::erase_if(names, [](const std::string& name) { return !above_blank(name); });
  return names;
}

bool archive_holds(const dos::FileSystem& fs, std::string_view archive, const std::vector<std::string>& names,
                   std::vector<std::string>* others) {
  if (!fs.file_exists(archive)) return false;
  const std::filesystem::path host = fs.host_path(archive);
  // The names of a large archive's entries take a megabyte or more: the folders
  // and settings lines kept from the save, read again when needed, make room.
  fs.forget_folders();
  common::ini_forget_kept_lines();
  NameSet entries;
  std::vector<std::string> all;
  if (!archiver::each_stored_name(host, [&](std::string_view entry) {
        std::string name = dos::from_utf8(entry);
        entries.add(name);
        if (others) all.push_back(std::move(name));
      }))
    return false;
  if (!std::all_of(names.begin(), names.end(), [&](const std::string& name) { return entries.contains(name); }))
    return false;
  if (!others) return true;
  NameSet wanted;
  for (const std::string& name : names) wanted.add(name);
  wanted.add(std::string(archive.substr(archive.find_last_of("\\:") + 1)));
  for (std::string& name : all)
    if (!wanted.contains(name)) others->push_back(std::move(name));
  return true;
}

bool archive_after_save(Starter& s, common::Trap& trap, const WorkingConfig& w, bool staged, bool& packed) {
  common::ignore_errors([&] { s.rt.fs.remove_file(w.archive); });
  packed = false;
  if (!s.state.compress_configs) return true;
  std::vector<std::string> names;
  if (!trap.step(62, [&] { names = saved_names(s.rt, w); })) return false;
  if (names.empty()) return true;
  int status = 0;
  if (!trap.step(61, [&] { status = run_archiver(s.rt, pack_call(s.state, w)); })) return false;
  packed = true;
  return trap.step(63, [&] {
    if (status != 0 || !archive_holds(s.rt.fs, w.archive, names)) archiver_failed(s, w);
    if (!staged || !keep_only_archive(s.rt, w)) delete_saved(s.rt, w, names);
  });
}

bool unpack_before_restore(Starter& s, common::Trap& trap, const WorkingConfig& w, bool archive_required) {
  bool packed = false;
  if (!trap.step(71, [&] {
        packed = s.rt.fs.file_exists(w.archive);
        if (!packed && archive_required) archiver_failed(s, w);
      }))
    return false;
  if (!packed) return true;
  // The archiver unpacks into the current directory of the current drive.
  if (!trap.step(72, [&] {
        const std::string dir = s.rt.fs.full_path(current_dir_text(w.dir));
        s.rt.fs.change_drive(dir[0]);
        s.rt.fs.change_dir(dir);
      }))
    return false;
  int status = 0;
  if (!trap.step(73, [&] { status = run_archiver(s.rt, unpack_call(s.state, w)); })) return false;
  if (!trap.step(74, [&] {
        if (status != 0 || !all_unpacked(s.rt, w)) archiver_failed(s, w);
        if (!s.state.compress_configs) common::ignore_errors([&] { s.rt.fs.remove_file(w.archive); });
      }))
    return false;
  return trap.step(75, [&] { s.rt.fs.change_dir(current_dir_text(s.state.swd_path)); });
}

bool restore_may_move(common::Runtime& rt, const StarterState& st, const WorkingConfig& w) {
  if (!st.compress_configs) return false;
  const std::vector<std::string> names = saved_names(rt, w);
  if (!archive_holds(rt.fs, w.archive, names)) return false;
  NameSet once;
  for (const std::string& name : names) once.add(name);
  return !once.has_twice();
}

bool archive_after_restore(Starter& s, common::Trap& trap, const WorkingConfig& w) {
  if (!s.state.compress_configs) return true;
  std::vector<std::string> names;
  if (!trap.step(82, [&] { names = saved_names(s.rt, w); })) return false;
  // A configuration without saved files has nothing to pack or delete.
  if (names.empty()) return true;
  bool made = false;
  int status = 0;
  if (!trap.step(81, [&] {
        made = !s.rt.fs.file_exists(w.archive);
        if (made) status = run_archiver(s.rt, pack_call(s.state, w));
      }))
    return false;
  return trap.step(83, [&] {
    std::vector<std::string> unlisted;  // held by the archive beside the saved files
    if (status == 0 && archive_holds(s.rt.fs, w.archive, names, &unlisted)) {
      names.insert(names.end(), unlisted.begin(), unlisted.end());
      delete_saved(s.rt, w, names);
      return;
    }
    if (!made) return;  // the archive just unpacked whole stays beside its copies
    // The plain copies stay the saved ones; an archive that is not whole must not
    // stand beside them, or the next restore would unpack it over them.
    common::ignore_errors([&] { s.rt.fs.remove_file(w.archive); });
    common::ktomod1_file_error(s.rt, kArchiverFailed, w.archive);
  });
}

}  // namespace starter
