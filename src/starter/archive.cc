#include "starter/archive.h"

#include <zip.h>

#include <memory>
#include <set>

#include "common/catalog.h"
#include "common/ini.h"
#include "dos/cp850.h"
#include "dos/process.h"

namespace starter {

namespace catalog = common::catalog;

namespace {

// Every saved name is deleted from the working directory, errors ignored.
void delete_saved(common::Runtime& rt, const WorkingConfig& w, const std::vector<std::string>& names) {
  for (const std::string& name : names) common::ignore_errors([&] { rt.fs.remove_file(w.dir + name); });
}

// Deletes the plain copies of the file list once the archive holds them all.
bool delete_packed_copies(Starter& s, common::Trap& trap, const WorkingConfig& w, std::int32_t line) {
  std::vector<std::string> names;
  if (!trap.step(line, [&] { names = saved_names(s.rt, w); })) return false;
  return trap.step(line + 1, [&] {
    if (archive_holds(s.rt.fs, w.archive, names)) delete_saved(s.rt, w, names);
  });
}

// Whether every file of the file list is in the working directory.
bool all_unpacked(common::Runtime& rt, const WorkingConfig& w) {
  for (const std::string& name : saved_names(rt, w)) {
    if (!rt.fs.file_exists(w.dir + name)) return false;
  }
  return true;
}

}  // namespace

WorkingConfig working_config(const StarterState& st, std::string_view number) {
  WorkingConfig w;
  w.number = std::string(number);
  w.dir = st.data_path + catalog::config_dir(number);
  w.file_list = st.data_path + catalog::files_ini(number);
  w.archive = w.dir + catalog::archive_name(number);
  return w;
}

std::string pack_command_line(const StarterState& st, const WorkingConfig& w) {
  return st.pkzip_path + "PKZIP.EXE " + w.archive + " " + w.dir + "*.*";
}

std::string unpack_command_line(const StarterState& st, const WorkingConfig& w) {
  return st.pkzip_path + "PKUNZIP.EXE -o " + w.archive;
}

std::string current_dir_text(std::string_view dir) {
  if (dir.size() > 3 && dir.back() == '\\') dir.remove_suffix(1);
  return std::string(dir);
}

void run_archiver(common::Runtime& rt, std::string_view command_line) {
  // Hiding the forms clears the screen; showing them draws it afresh.
  rt.ui.hide_all_forms();
  try {
    dos::run_command(rt.fs, rt.runner, command_line);
  } catch (...) {
    rt.ui.show_all_forms();
    throw;
  }
  rt.ui.show_all_forms();
}

bool above_blank(std::string_view text) { return text > std::string_view(" "); }

std::vector<std::string> saved_names(common::Runtime& rt, const WorkingConfig& w) {
  const int count = common::ini_getini_val(rt, catalog::kCopyFilesSection, catalog::kNumber,
                                           catalog::kNumberDefault, w.file_list);
  std::vector<std::string> names;
  for (int k = 1; k <= count; ++k) {
    std::string name = common::ini_getini_str(rt, catalog::kCopyFilesSection, catalog::s_key(k), w.file_list);
    if (above_blank(name)) names.push_back(std::move(name));
  }
  return names;
}

bool archive_holds(const dos::FileSystem& fs, std::string_view archive, const std::vector<std::string>& names) {
  if (!fs.file_exists(archive)) return false;
  int error = 0;
  const std::unique_ptr<zip_t, decltype(&zip_discard)> zip(
      zip_open(fs.host_path(archive).c_str(), ZIP_RDONLY, &error), &zip_discard);
  if (!zip) return false;
  std::set<std::string> entries;
  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    if (const char* entry = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS))
      entries.insert(dos::upper(dos::from_utf8(entry)));
  }
  for (const std::string& name : names) {
    if (!entries.contains(dos::upper(name))) return false;
  }
  return true;
}

bool archive_after_save(Starter& s, common::Trap& trap, const WorkingConfig& w) {
  common::ignore_errors([&] { s.rt.fs.remove_file(w.archive); });
  if (!s.state.compress_configs) return true;
  if (!trap.step(61, [&] { run_archiver(s.rt, pack_command_line(s.state, w)); })) return false;
  return delete_packed_copies(s, trap, w, 62);
}

bool unpack_before_restore(Starter& s, common::Trap& trap, const WorkingConfig& w) {
  bool packed = false;
  if (!trap.step(71, [&] { packed = s.rt.fs.file_exists(w.archive); })) return false;
  if (!packed) return true;
  // The archiver unpacks into the current directory of the current drive.
  if (!trap.step(72, [&] {
        const std::string dir = s.rt.fs.full_path(current_dir_text(w.dir));
        s.rt.fs.change_drive(dir[0]);
        s.rt.fs.change_dir(dir);
      }))
    return false;
  if (!trap.step(73, [&] { run_archiver(s.rt, unpack_command_line(s.state, w)); })) return false;
  if (!trap.step(74, [&] {
        if (!s.state.compress_configs && all_unpacked(s.rt, w))
          common::ignore_errors([&] { s.rt.fs.remove_file(w.archive); });
      }))
    return false;
  return trap.step(75, [&] { s.rt.fs.change_dir(current_dir_text(s.state.swd_path)); });
}

bool archive_after_restore(Starter& s, common::Trap& trap, const WorkingConfig& w) {
  if (!s.state.compress_configs) return true;
  if (!trap.step(81, [&] {
        if (!s.rt.fs.file_exists(w.archive)) run_archiver(s.rt, pack_command_line(s.state, w));
      }))
    return false;
  return delete_packed_copies(s, trap, w, 82);
}

}  // namespace starter
