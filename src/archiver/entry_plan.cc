#include "archiver/entry_plan.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "archiver/zip_entries.h"

namespace archiver {
namespace {

// Numbers by name, the first number of equal names kept, in an open hash of
// four bytes a slot that takes the names from `name_of`: finding a name costs
// the same among ten names or among ten thousand.
class NameIndex {
 public:
  explicit NameIndex(std::function<std::string_view(std::uint32_t)> name_of) : name_of_(std::move(name_of)) {}
  // The number kept under the name: that of an equal name added before, else
  // `number`, which `name_of` gives the name of from now on.
  std::uint32_t add(std::string_view name, std::uint32_t number) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    std::uint32_t& slot = slots_[slot_of(name)];
    if (slot != 0) return slot - 1;
    slot = number + 1;
    ++count_;
    return number;
  }

 private:
  static char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
  static std::size_t hash(std::string_view name) {
    std::size_t h = 14695981039346656037u;  // FNV-1a
    for (const char c : name) h = (h ^ static_cast<unsigned char>(fold(c))) * 1099511628211u;
    return h;
  }
  static bool same(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return fold(x) == fold(y); });
  }
  // The slot of the number of the name, or the free slot where it would go.
  std::size_t slot_of(std::string_view name) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash(name) & mask;
    while (slots_[slot] != 0 && !same(name_of_(slots_[slot] - 1), name)) slot = (slot + 1) & mask;
    return slot;
  }
  // Doubles the slots, so that at most half of them are taken, and puts the
  // numbers back.
  void grow() {
    const std::vector<std::uint32_t> old =
        std::exchange(slots_, std::vector<std::uint32_t>(std::max<std::size_t>(64, 2 * slots_.size())));
    for (const std::uint32_t slot : old) {
      if (slot != 0) slots_[slot_of(name_of_(slot - 1))] = slot;
    }
  }

  std::function<std::string_view(std::uint32_t)> name_of_;
  std::vector<std::uint32_t> slots_;  // a number + 1, 0 for a free slot
  std::size_t count_ = 0;
};

}  // namespace

EntryPlan::EntryPlan(zip_t* za, const FileList& files)
    : existing_(za != nullptr ? static_cast<zip_uint64_t>(zip_get_num_entries(za, 0)) : 0) {
  // An entry's name: the archive's as entry_names gives it, or that of the file
  // that makes it.
  NameIndex index([&](std::uint32_t entry) -> std::string_view {
    if (entry >= existing_) return files.name(makers_[entry - existing_]);
    const char* name = zip_get_name(za, entry, ZIP_FL_ENC_GUESS);
    return name != nullptr ? name : std::string_view();
  });
  std::uint32_t entry = 0;
  if (za != nullptr) {
    each_entry_name(za, [&](const std::optional<std::string_view>& name) {
      if (name) index.add(*name, entry);
      ++entry;
    });
  }
  entries_.reserve(files.size());
  for (std::size_t file = 0; file < files.size(); ++file) {
    const auto made = static_cast<std::uint32_t>(existing_ + makers_.size());
    makers_.push_back(static_cast<std::uint32_t>(file));
    const std::uint32_t kept = index.add(files.name(file), made);
    if (kept != made) makers_.pop_back();
    entries_.push_back(kept);
  }
}

std::vector<std::uint32_t> EntryPlan::files_by_entry() const {
  std::vector<std::uint32_t> last(existing_ + makers_.size(), kKept);  // the last file of each entry
  for (std::size_t file = 0; file < entries_.size(); ++file) last[entries_[file]] = static_cast<std::uint32_t>(file);
  return last;
}

std::vector<std::uint32_t> EntryPlan::read_order() const {
  std::vector<std::uint32_t> order = files_by_entry();
  std::erase(order, kKept);
  return order;
}

}  // namespace archiver
