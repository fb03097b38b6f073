/*
 * Reads a host folder into a sorted, compact listing and keeps recent listings by folder path. A
 * lookup compares the caller's stat with the kept identity, and reads the folder again on a
 * mismatch. The list holds the order of use and the map points into it, so both change together,
 * along with the byte total.
 */
#include "dos/folder_listing.h"

#include <dirent.h>

#include <algorithm>

#include "dos/cp850.h"
#include "dos/folder_time.h"

namespace dos {
namespace fs = std::filesystem;

namespace {

bool may_be_ordinary(unsigned char type) { return type == DT_REG || type == DT_LNK || type == DT_UNKNOWN; }

}  // namespace

bool read_folder_entries(const fs::path& folder,
                         const std::function<void(std::string_view host_name, unsigned char type)>& visit) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view host_name = e->d_name;
    if (host_name != "." && host_name != "..") visit(host_name, e->d_type);
  }
  ::closedir(dir);
  return true;
}

std::unique_ptr<FolderListing> FolderListing::read(const fs::path& folder) {
  auto listing = std::make_unique<FolderListing>();
  const bool read = read_folder_entries(folder, [&](std::string_view host_name, unsigned char type) {
    if (host_name.starts_with('.') || !may_be_ordinary(type)) return;
    const auto name = exact_from_utf8(host_name);
    if (!name) return;
    // Offsets are taken before the text grows: a first name of 5 bytes has at 0, its upper-cased
    // form starts at 5, and the next slot at 10.
    listing->slots_.push_back({static_cast<std::uint32_t>(listing->text_.size()),
                               static_cast<std::uint16_t>(name->size()), type});
    listing->text_ += *name;
    listing->text_ += dos::upper(*name);
  });
  if (!read) return nullptr;
  std::sort(listing->slots_.begin(), listing->slots_.end(), [&](const Slot& a, const Slot& b) {
    const std::string_view ua = listing->upper(a), ub = listing->upper(b);
    return ua != ub ? ua < ub : listing->name(a) < listing->name(b);
  });
  listing->text_.shrink_to_fit();
  listing->slots_.shrink_to_fit();
  return listing;
}

void FolderListing::each_beginning(std::string_view upper_prefix, const std::function<void(const Entry&)>& visit) const {
  // The sort puts equal prefixes side by side: for "AB" the search skips "AA", visits "AB" and
  // "ABC", and stops at "AC". An empty prefix visits every entry.
  auto it = std::lower_bound(slots_.begin(), slots_.end(), upper_prefix,
                             [&](const Slot& s, std::string_view prefix) { return upper(s) < prefix; });
  for (; it != slots_.end() && upper(*it).starts_with(upper_prefix); ++it) visit({name(*it), it->type});
}

std::size_t FolderListing::bytes() const { return sizeof *this + text_.capacity() + slots_.capacity() * sizeof(Slot); }

std::shared_ptr<const FolderListing> FolderListings::get(const fs::path& folder, const struct stat& st) {
  const auto found = by_folder_.find(folder.string());
  if (found != by_folder_.end()) {
    const Kept& kept = *found->second;
    if (kept.device == st.st_dev && kept.inode == st.st_ino && same_time(kept.mtime, st.st_mtim)) {
      // Splicing moves the node without invalidating its iterator, so the map needs no update.
      kept_.splice(kept_.begin(), kept_, found->second);
      return kept.listing;
    }
    // The stale node must go first, or keep() would repoint the map and leave it in the list,
    // still counted.
    give_up(found->second);
  }
  // The time is judged before the folder is read: a change while it is read
  // leaves the folder unsettled, or shows as a new identity next time.
  const bool keeping = settled_since(st.st_mtim);
  std::shared_ptr<const FolderListing> listing = FolderListing::read(folder);
  if (listing && keeping) {
    const std::size_t bytes = listing->bytes() + folder.native().size() + sizeof(Kept);
    if (bytes <= budget_) keep({folder.string(), st.st_dev, st.st_ino, st.st_mtim, listing, bytes});
  }
  // A listing too large or too recently changed to keep is still returned; shared ownership also
  // lets callers hold one after it is given up.
  return listing;
}

// Needs kept.bytes within the budget, so that the loop ends at the latest when held_ reaches 0,
// before the list is empty.
void FolderListings::keep(Kept kept) {
  while (held_ + kept.bytes > budget_) give_up(std::prev(kept_.end()));
  held_ += kept.bytes;
  kept_.push_front(std::move(kept));
  by_folder_[kept_.front().folder] = kept_.begin();
}

void FolderListings::give_up(std::list<Kept>::iterator it) {
  held_ -= it->bytes;
  // The key is read from the node, so the map entry goes before the node does.
  by_folder_.erase(it->folder);
  kept_.erase(it);
}

}  // namespace dos
