#include "starter/staged_save.h"

#include <string>

#include "common/catalog.h"
#include "common/ktomod1.h"
#include "starter/name_set.h"

namespace starter {

namespace catalog = common::catalog;

namespace {

// The names that the staged set leaves in the configuration directory.
NameSet staged_names(common::Runtime& rt, const WorkingConfig& stage, bool packed) {
  NameSet names;
  if (packed) {
    names.add(catalog::archive_name(stage.number));
    return names;
  }
  for (const std::string& name : saved_names(rt, stage)) names.add(name);
  return names;
}

// Deletes the staged file list and every file of the staging folder.
void clear_stage(common::Runtime& rt, const WorkingConfig& stage) {
  common::ignore_errors([&] { rt.fs.remove_file(stage.file_list); });
  common::ignore_errors([&] {
    for (const std::string& name : rt.fs.find_files(stage.dir + "*.*"))
      common::ignore_errors([&] { rt.fs.remove_file(stage.dir + name); });
  });
}

}  // namespace

WorkingConfig staged_config(const StarterState& st, std::string_view number) {
  return config_in(number, st.data_path + catalog::staged_dir(number), st.data_path + catalog::staged_files(number));
}

void prepare_stage(common::Runtime& rt, const WorkingConfig& stage) {
  clear_stage(rt, stage);
  common::ignore_errors([&] {
    if (!rt.fs.dir_exists(stage.dir)) rt.fs.make_dir(current_dir_text(stage.dir));
  });
}

void discard_stage(common::Runtime& rt, const WorkingConfig& stage) {
  clear_stage(rt, stage);
  common::ignore_errors([&] { rt.fs.remove_dir(current_dir_text(stage.dir)); });
}

void commit_staged_save(common::Runtime& rt, const WorkingConfig& saved, const WorkingConfig& stage, bool packed) {
  if (rt.fs.file_exists(stage.file_list)) {
    const NameSet keep = staged_names(rt, stage, packed);
    for (const std::string& name : rt.fs.find_files(saved.dir + "*.*")) {
      if (!keep.contains(name)) rt.fs.remove_file(saved.dir + name);
    }
    for (const std::string& name : rt.fs.find_files(stage.dir + "*.*"))
      rt.fs.replace_file(stage.dir + name, saved.dir + name);
    rt.fs.replace_file(stage.file_list, saved.file_list);
  }
  discard_stage(rt, stage);
}

}  // namespace starter
