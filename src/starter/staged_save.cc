#include "starter/staged_save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/catalog.h"
#include "common/ktomod1.h"
#include "dos/error.h"
#include "starter/name_set.h"

namespace starter {

namespace catalog = common::catalog;

namespace {

// Where earlier builds staged a save: inside the configuration folder.
constexpr std::string_view kEarlierStagingDir = "~NEW\\";

// The names of the files of the staged set.
std::vector<std::string> staged_names(common::Runtime& rt, const WorkingConfig& stage, bool packed) {
  if (packed) return {catalog::archive_name(stage.number)};
  return saved_names(rt, stage);
}

// Deletes every file of a folder, errors ignored.
void clear_folder(common::Runtime& rt, const std::string& dir) {
  common::ignore_errors([&] {
    for (const std::string& name : rt.fs.find_files(dir + "*.*"))
      common::ignore_errors([&] { rt.fs.remove_file(dir + name); });
  });
}

// Deletes a folder with its files, errors ignored.
void remove_folder(common::Runtime& rt, const std::string& dir) {
  clear_folder(rt, dir);
  common::ignore_errors([&] { rt.fs.remove_dir(current_dir_text(dir)); });
}

// Deletes the staged file list and every file of the staging folder.
void clear_stage(common::Runtime& rt, const WorkingConfig& stage) {
  common::ignore_errors([&] { rt.fs.remove_file(stage.file_list); });
  clear_folder(rt, stage.dir);
}

// The folder `other` beside `dir`, the data directory's folder `own`.
std::string beside(const std::string& dir, const std::string& own, const std::string& other) {
  return dir.substr(0, dir.size() - own.size()) + other;
}

// The folder a commit moves the saved copies to when it puts the staging folder
// in their place.
std::string replaced_dir(const WorkingConfig& saved) {
  return beside(saved.dir, catalog::config_dir(saved.number), catalog::replaced_dir(saved.number));
}

// The folder that keeps the names a staged pack took in while they are deleted.
std::string packed_dir(const WorkingConfig& stage) {
  return beside(stage.dir, catalog::staged_dir(stage.number), catalog::packed_dir(stage.number));
}

// Whether the whole staged set may take the place of the saved copies by
// renaming the folders: the staging folder holds every staged file, and the
// configuration folder, spelt on the host as its DOS name, holds nothing but
// saved copies. A commit that renamed files one by one never passes this again
// when it is taken up after a cut: its staging folder no longer holds every file.
bool folder_may_move(common::Runtime& rt, const WorkingConfig& saved, const WorkingConfig& stage,
                     const std::vector<std::string>& names) {
  NameSet staged;
  for (const std::string& name : rt.fs.find_files(stage.dir + "*.*")) staged.add(name);
  if (!std::all_of(names.begin(), names.end(), [&](const std::string& name) { return staged.contains(name); }))
    return false;
  std::string name = catalog::config_dir(saved.number);
  name.pop_back();
  return rt.fs.host_path(current_dir_text(saved.dir)).filename() == name &&
         rt.fs.holds_only_ordinary_files(saved.dir);
}

// Whether a folder that the staged files move to is free: what a run before
// left there is deleted first (once a removal of it in the background is over);
// a folder that then still stands (something in it that is no file) is left
// alone, and the caller goes the slower way.
bool cleared(common::Runtime& rt, const std::string& dir) {
  rt.fs.finish_removal(current_dir_text(dir));
  remove_folder(rt, dir);
  return !rt.fs.dir_exists(dir);
}

// Gives the staging folder the configuration folder's permission bits and, in a
// program run by root, its owner and group, so that a private configuration
// folder stays private once the staging folder takes its place.
void take_folder_mode(common::Runtime& rt, const WorkingConfig& saved, const WorkingConfig& stage) {
  const std::filesystem::path from = rt.fs.host_path(current_dir_text(saved.dir));
  const std::filesystem::path to = rt.fs.host_path(current_dir_text(stage.dir));
  struct stat st;
  if (::stat(from.c_str(), &st) != 0) dos::throw_path_errno(from, true);
  if (::chmod(to.c_str(), st.st_mode & 07777) != 0) dos::throw_path_errno(to, true);
  if (::geteuid() == 0 && ::lchown(to.c_str(), st.st_uid, st.st_gid) != 0) dos::throw_path_errno(to, true);
}

// Puts the staged files in the place of the saved copies one by one: those the
// staged set does not hold are deleted, the staged ones renamed in.
void commit_files(common::Runtime& rt, const WorkingConfig& saved, const WorkingConfig& stage,
                  const std::vector<std::string>& names) {
  NameSet keep;
  for (const std::string& name : names) keep.add(name);
  for (const std::string& name : rt.fs.find_files(saved.dir + "*.*")) {
    if (!keep.contains(name)) rt.fs.remove_file(saved.dir + name);
  }
  for (const std::string& name : rt.fs.find_files(stage.dir + "*.*"))
    rt.fs.replace_file(stage.dir + name, saved.dir + name);
}

// Renames the configuration folder to ~SWD<n>.OLD, the staging folder taking
// its mode first. False where the host refuses (a folder the user may write but
// not move, in a sticky data directory): the folder is then as it was, and the
// commit goes file by file, also when taken up again after a cut.
bool moved_aside(common::Runtime& rt, const WorkingConfig& saved, const WorkingConfig& stage,
                 const std::string& replaced) {
  take_folder_mode(rt, saved, stage);
  return common::ignore_errors(
             [&] { rt.fs.rename_file(current_dir_text(saved.dir), current_dir_text(replaced)); }) == 0;
}

}  // namespace

WorkingConfig staged_config(const StarterState& st, std::string_view number) {
  return config_in(number, st.data_path + catalog::staged_dir(number), st.data_path + catalog::staged_files(number));
}

std::string taken_work_folder(common::Runtime& rt, std::string_view data_path, std::string_view number) {
  for (const std::string& dir : {catalog::staged_dir(number), catalog::replaced_dir(number), catalog::packed_dir(number)}) {
    const std::string path = std::string(data_path) + dir.substr(0, dir.size() - 1);
    struct stat entry;
    bool taken = false;
    common::ignore_errors([&] { taken = rt.fs.find(path).lstat(entry) && !S_ISDIR(entry.st_mode); });
    if (taken) return path;
  }
  return {};
}

void prepare_stage(common::Runtime& rt, const WorkingConfig& stage) {
  common::ignore_errors([&] { rt.fs.remove_dir_later(current_dir_text(packed_dir(stage))); });
  clear_stage(rt, stage);
  common::ignore_errors([&] {
    if (!rt.fs.dir_exists(stage.dir)) rt.fs.make_dir(current_dir_text(stage.dir));
  });
}

void discard_stage(common::Runtime& rt, const WorkingConfig& stage) {
  common::ignore_errors([&] { rt.fs.remove_file(stage.file_list); });
  remove_folder(rt, stage.dir);
  common::ignore_errors([&] { rt.fs.remove_dir_later(current_dir_text(packed_dir(stage))); });
}

bool keep_only_archive(common::Runtime& rt, const WorkingConfig& stage) {
  const std::string packed = packed_dir(stage);
  if (!cleared(rt, packed)) return false;
  rt.fs.rename_file(current_dir_text(stage.dir), current_dir_text(packed));
  rt.fs.make_dir(current_dir_text(stage.dir));
  rt.fs.rename_file(packed + catalog::archive_name(stage.number), stage.archive);
  rt.fs.remove_dir_later(current_dir_text(packed));
  return true;
}

void commit_staged_save(common::Runtime& rt, const WorkingConfig& saved, const WorkingConfig& stage, bool packed) {
  const std::string replaced = replaced_dir(saved);
  // A save cut off by an earlier build staged inside the configuration folder;
  // its files are committed from there, one by one.
  const std::string earlier = saved.dir + std::string(kEarlierStagingDir);
  const bool staged_inside = !rt.fs.dir_exists(stage.dir) && rt.fs.dir_exists(earlier);
  const WorkingConfig from = staged_inside ? config_in(stage.number, earlier, stage.file_list) : stage;
  if (rt.fs.file_exists(stage.file_list)) {
    const std::vector<std::string> names = staged_names(rt, stage, packed);
    if (!rt.fs.dir_exists(saved.dir)) {
      // Cut off between the two renames below.
      rt.fs.rename_file(current_dir_text(stage.dir), current_dir_text(saved.dir));
    } else if (rt.fs.dir_exists(from.dir) && folder_may_move(rt, saved, from, names) && cleared(rt, replaced) &&
               moved_aside(rt, saved, stage, replaced)) {
      rt.fs.rename_file(current_dir_text(stage.dir), current_dir_text(saved.dir));
    } else {
      commit_files(rt, saved, from, names);
    }
    rt.fs.replace_file(stage.file_list, saved.file_list);
  }
  discard_stage(rt, stage);
  if (staged_inside) remove_folder(rt, earlier);
  remove_replaced(rt, saved);
}

void remove_replaced(common::Runtime& rt, const WorkingConfig& saved) {
  common::ignore_errors([&] { rt.fs.remove_dir_later(current_dir_text(replaced_dir(saved))); });
}

}  // namespace starter
