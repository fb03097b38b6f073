/*
 * Answers which host entry a DOS name stands for from tables of folder names held in memory.
 * Lookups go through current(), which checks the caller's stat against the identity stored beside
 * the table, reads the folder again where they differ and moves it to the front of the list.
 * Reported changes go through update(), which edits the table of a kept folder and ignores others.
 * After a table is filled or edited, account() may free other folders' nodes, so a Folder pointer
 * is good only until the next such call.
 */
#include "dos/folder_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <system_error>

#include "dos/cp850.h"
#include "dos/folder_time.h"

namespace dos {
namespace fs = std::filesystem;

namespace {

// What keeping a folder costs beyond its names: its list node and index entry.
constexpr std::size_t kFolderOverhead = 96;

bool stat_folder(const fs::path& folder, struct stat& st) {
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::optional<std::string> upper_dos_name(std::string_view host_name) {
  const auto name = exact_from_utf8(host_name);
  if (!name) return std::nullopt;
  return upper(*name);
}

bool valid_entry_name(std::string_view name) {
  // The explicit length 2 puts the NUL itself into the searched set; a plain literal would end
  // before it.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::optional<fs::path> FolderNames::match(const fs::path& folder, std::string_view name) {
  if (!valid_entry_name(name)) return std::nullopt;
  std::error_code ec;
  const fs::path exact = folder / to_utf8(name);
  // symlink_status does not follow a link, so a link whose target is gone still counts as an
  // existing entry. Asking for the exact spelling first also keeps unsettled names from hiding it.
  if (fs::exists(fs::symlink_status(exact, ec))) return exact;
  struct stat st;
  if (!stat_folder(folder, st)) return std::nullopt;
  return match_other_spelling(folder, name, st);
}

std::optional<fs::path> FolderNames::match_other_spelling(const fs::path& folder, std::string_view name,
                                                          const struct stat& folder_stat) {
  if (!valid_entry_name(name)) return std::nullopt;
  const Folder* names = current(folder, folder_stat);
  if (!names) return std::nullopt;
  const std::string_view found = names->names.find(upper(name), {});
  if (found.empty()) return std::nullopt;
  return folder / found;
}

std::optional<std::string> FolderNames::settled_match(const fs::path& folder, std::string_view name,
                                                      const struct stat& folder_stat) {
  if (!valid_entry_name(name)) return std::nullopt;
  const Folder* names = current(folder, folder_stat, true);
  // current() may just have read a kept folder again, and so soon after a change that its names
  // still cannot prove an exact spelling missing.
  if (!names || !names->settled) return std::nullopt;
  return std::string(names->names.find(upper(name), to_utf8(name)));
}

FolderNames::Folder* FolderNames::current(const fs::path& folder, const struct stat& st, bool only_kept) {
  auto it = folders_.find(folder.native());
  if (it == folders_.end()) {
    if (only_kept) return nullptr;
    lru_.emplace_front();
    lru_.front().path = folder.native();
    // The key is a view, so it must point at the path inside the list node, which lives as long as
    // the index entry, and not at the argument.
    it = folders_.emplace(lru_.front().path, lru_.begin()).first;
  } else {
    lru_.splice(lru_.begin(), lru_, it->second);
  }
  Folder& entry = *it->second;
  const bool same = entry.device == st.st_dev && entry.inode == st.st_ino && same_time(entry.mtime, st.st_mtim);
  // Unsettled names serve until the folder has kept still long enough, then are read once more:
  // with a fine mtime, names taken 20 ms after it are reused up to 100 ms and replaced after that.
  if (same && (entry.settled || !settled_since(entry.mtime))) return &entry;
  read(entry, st);
  // A failed read has dropped the entry and freed its node, so the index is asked before the
  // reference is used again.
  return folders_.count(folder.native()) ? &entry : nullptr;
}

void FolderNames::read(Folder& entry, const struct stat& st) {
  // Whether the names are settled depends on the time they are taken from.
  const bool settled = settled_since(st.st_mtim);
  DIR* dir = ::opendir(entry.path.c_str());
  if (dir == nullptr) {
    // The entry must already be in the index here, as at() throws for a missing key.
    drop(folders_.at(entry.path));
    return;
  }
  // This identity was taken before the folder was opened, so a change made in between shows as a
  // different time at the next lookup.
  entry.device = st.st_dev;
  entry.inode = st.st_ino;
  entry.mtime = st.st_mtim;
  entry.settled = settled;
  entry.names = NameTable();
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view host_name = e->d_name;
    if (host_name == "." || host_name == "..") continue;
    if (const auto key = upper_dos_name(host_name)) entry.names.insert(*key, host_name);
  }
  ::closedir(dir);
  entry.names.shrink();
  account(entry);
}

void FolderNames::added(const fs::path& host) { update(host.parent_path(), {{host.filename().string(), true}}); }

void FolderNames::removed(const fs::path& host) {
  update(host.parent_path(), {{host.filename().string(), false}});
}

void FolderNames::renamed(const fs::path& from, const fs::path& to) {
  if (from.parent_path() != to.parent_path()) {
    removed(from);
    added(to);
    return;
  }
  // Within one folder both changes are recorded under a single stat, the old name leaving before
  // the new one enters.
  update(from.parent_path(), {{from.filename().string(), false}, {to.filename().string(), true}});
}

void FolderNames::update(const fs::path& folder, const std::vector<std::pair<std::string, bool>>& changes) {
  auto it = folders_.find(folder.native());
  if (it == folders_.end()) return;
  struct stat st;
  if (!stat_folder(folder, st)) {
    drop(it->second);
    return;
  }
  Folder& entry = *it->second;
  for (const auto& [name, present] : changes) {
    const auto key = upper_dos_name(name);
    if (!key) continue;
    if (present)
      entry.names.insert(*key, name);
    else
      entry.names.erase(*key, name);
  }
  entry.device = st.st_dev;
  entry.inode = st.st_ino;
  entry.mtime = st.st_mtim;
  // Names that were not settled may lack a change that left no trace; they stay
  // so until read again.
  entry.settled = entry.settled && settled_since(st.st_mtim);
  account(entry);
}

// The old count comes off before the new one goes on, so a folder growing from 500 to 620 bytes
// adds 120. Dropping stops at `keep`, so one folder larger than the whole budget can still be
// held.
void FolderNames::account(Folder& keep) {
  bytes_ -= keep.bytes;
  keep.bytes = kFolderOverhead + sizeof(Folder) + keep.path.capacity() + keep.names.bytes();
  bytes_ += keep.bytes;
  while (bytes_ > budget_ && &lru_.back() != &keep) drop(std::prev(lru_.end()));
}

void FolderNames::drop(Entry it) {
  bytes_ -= it->bytes;
  // The index entry goes first, because its key views the path that erasing the node destroys.
  folders_.erase(it->path);
  lru_.erase(it);
}

}  // namespace dos
