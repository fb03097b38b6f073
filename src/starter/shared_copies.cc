#include "starter/shared_copies.h"

#include <algorithm>
#include <string>

#include "common/catalog.h"
#include "common/copy.h"
#include "common/ini.h"
#include "common/ktomod1.h"
#include "common/text.h"

namespace starter {

namespace catalog = common::catalog;

namespace {

// The entries of a file list read at a time: one look at the file for each
// batch, and the values held stay few.
constexpr int kBatch = 1024;

// Calls `each(name, place)` for every entry of w's file list that gives both;
// entries that cannot be read are passed over.
template <typename Each>
void each_entry(common::Runtime& rt, const WorkingConfig& w, Each each) {
  std::int16_t count = 0;
  common::ignore_errors([&] {
    count = common::ini_getini_val(rt, catalog::kCopyFilesSection, catalog::kNumber, catalog::kNumberDefault,
                                   w.file_list);
  });
  for (int first = 1; first <= count; first += kBatch) {
    const int last = std::min<int>(count, first + kBatch - 1);
    std::vector<std::string> keys;
    for (int k = first; k <= last; ++k) {
      keys.push_back(catalog::s_key(k));
      keys.push_back(catalog::d_key(k));
    }
    std::vector<std::string> values;
    if (common::ignore_errors([&] {
          values = common::ini_getini_whole_keys(rt, catalog::kCopyFilesSection, keys, w.file_list);
        }) != 0)
      continue;
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
      if (common::above_blank(values[i]) && common::above_blank(values[i + 1])) each(values[i], values[i + 1]);
    }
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
