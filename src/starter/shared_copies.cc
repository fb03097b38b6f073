#include "starter/shared_copies.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/catalog.h"
#include "common/copy.h"
#include "common/ini.h"
#include "common/ktomod1.h"
#include "common/text.h"

namespace starter {

namespace catalog = common::catalog;

namespace {

// Calls `each(name, place)` for every entry of w's file list that gives both;
// an entry that cannot be read is passed over.
template <typename Each>
void each_entry(common::Runtime& rt, const WorkingConfig& w, Each each) {
  std::int16_t count = 0;
  common::ignore_errors([&] {
    count = common::ini_getini_val(rt, catalog::kCopyFilesSection, catalog::kNumber, catalog::kNumberDefault,
                                   w.file_list);
  });
  for (int k = 1; k <= count; ++k) {
    std::vector<std::string> values;
    const std::array keys{catalog::s_key(k), catalog::d_key(k)};
    if (common::ignore_errors([&] {
          values = common::ini_getini_whole_keys(rt, catalog::kCopyFilesSection, keys, w.file_list);
        }) != 0)
      continue;
    if (common::above_blank(values[0]) && common::above_blank(values[1])) each(values[0], values[1]);
  }
}

// lstat(2) of the ordinary file at a DOS path; false for anything else.
bool regular_file(common::Runtime& rt, std::string_view path, struct stat& st) {
  bool found = false;
  common::ignore_errors([&] { found = rt.fs.find(path).lstat(st) && S_ISREG(st.st_mode); });
  return found;
}

std::pair<std::uint64_t, std::uint64_t> id_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

ReplacedFiles ReplacedFiles::of(common::Runtime& rt, const WorkingConfig& target) {
  ReplacedFiles replaced;
  each_entry(rt, target, [&](const std::string&, const std::string& place) {
    struct stat st;
    if (regular_file(rt, place, st)) replaced.ids_.push_back(id_of(st));
  });
  std::sort(replaced.ids_.begin(), replaced.ids_.end());
  replaced.ids_.erase(std::unique(replaced.ids_.begin(), replaced.ids_.end()), replaced.ids_.end());
  return replaced;
}

bool ReplacedFiles::contains(const struct stat& st) const {
  return std::binary_search(ids_.begin(), ids_.end(), id_of(st));
}

bool separate_shared_copies(common::Runtime& rt, const WorkingConfig& saved) {
  bool separated = true;
  each_entry(rt, saved, [&](const std::string& name, const std::string& place) {
    const std::string copy = saved.dir + name;
    struct stat copy_st, place_st;
    if (!regular_file(rt, copy, copy_st) || !regular_file(rt, place, place_st) || id_of(copy_st) != id_of(place_st))
      return;
    if (common::copy_file(rt, copy, copy, common::CopyKind::Binary, common::CopyTarget::ReplaceOwn) != 0)
      separated = false;
  });
  return separated;
}

}  // namespace starter
