// Which host names the entries of a folder have, kept per host folder and keyed
// by their upper-cased DOS form, so that a DOS name not spelt exactly as on the
// host is found without reading the whole folder every time.
//
// A folder's names are used only while the folder has the identity (device,
// inode, modification time) they were read under. The file system's own
// creations, renames and removals change that time, so they report themselves
// here and the names are updated in place with the identity they leave. A change
// by another program shows as a new identity and the folder is read again,
// unless it lands in the same tick of the folder's clock as the last change seen:
// names taken that soon after a change are not trusted to tell that an exact
// spelling is missing (the caller asks the system), and are read again once the
// folder has kept still long enough. Host names without an exact code page 850
// form are not kept: no DOS name designates them, so two host names never come
// to one DOS name through a conversion that loses what told them apart.
//
// The folders' names are kept within a budget of bytes; past it, the folders
// used longest ago are dropped and read again when needed.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dos/name_table.h"

namespace dos {

class FolderNames {
 public:
  static constexpr std::size_t kDefaultBudget = 4 << 20;
  explicit FolderNames(std::size_t budget = kDefaultBudget) : budget_(budget) {}
  // The index refers into the list's nodes, which a move keeps and a copy would not.
  FolderNames(const FolderNames&) = delete;
  FolderNames& operator=(const FolderNames&) = delete;
  FolderNames(FolderNames&&) = default;
  FolderNames& operator=(FolderNames&&) = default;

  // The host entry of `folder` that the DOS name (code page 850) designates: the
  // exact spelling, else the first name in byte order that matches upper-cased;
  // nothing when none does or the name is ".", ".." or holds a "/" or a NUL.
  std::optional<std::filesystem::path> match(const std::filesystem::path& folder, std::string_view name);
  // The same for a name the caller found missing spelt exactly, in a folder whose
  // stat(2) it holds: nothing is asked of the system twice.
  std::optional<std::filesystem::path> match_other_spelling(const std::filesystem::path& folder,
                                                            std::string_view name, const struct stat& folder_stat);
  // The host name (UTF-8) in `folder`, whose stat(2) the caller holds, that the
  // DOS name designates, when the names kept can tell without asking the system
  // whether the exact spelling is there; "" when no entry matches. Nothing when
  // they cannot: the folder's names are not kept, or were taken too soon after
  // its last change. Reads no folder that is not kept.
  std::optional<std::string> settled_match(const std::filesystem::path& folder, std::string_view name,
                                           const struct stat& folder_stat);

  // Whether the names of `folder` are kept, so that settled_match may tell.
  bool kept(const std::filesystem::path& folder) const { return folders_.count(folder.native()) != 0; }

  // The file system made or removed the entry `host`.
  void added(const std::filesystem::path& host);
  void removed(const std::filesystem::path& host);
  // The file system renamed the entry `from` to `to`.
  void renamed(const std::filesystem::path& from, const std::filesystem::path& to);

  // The bytes the kept names hold, and how many folders they are of.
  std::size_t bytes() const { return bytes_; }
  std::size_t folders() const { return lru_.size(); }

 private:
  struct Folder {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    timespec mtime{};
    bool settled = false;  // taken long enough after mtime that a later change shows in mtime
    NameTable names;
    std::size_t bytes = 0;  // as counted in bytes_
  };
  using Entry = std::list<Folder>::iterator;
  // The folder's names as they are under `st`, read again where they are not;
  // nothing when the folder cannot be read. With `only_kept`, a folder whose
  // names are not kept is not read.
  Folder* current(const std::filesystem::path& folder, const struct stat& st, bool only_kept = false);
  void read(Folder& entry, const struct stat& st);
  // Records the entries' changes in their folder's names, under the identity the
  // folder has now.
  void update(const std::filesystem::path& folder, const std::vector<std::pair<std::string, bool>>& changes);
  // Counts the folder's bytes again and drops the folders used longest ago
  // (never `keep`) while the budget is exceeded.
  void account(Folder& keep);
  void drop(Entry it);

  std::size_t budget_;
  std::size_t bytes_ = 0;
  std::list<Folder> lru_;                                  // the folder used last first
  std::unordered_map<std::string_view, Entry> folders_;  // by Folder::path
};

// The upper-cased DOS form (code page 850) of a host name (UTF-8); nothing for
// a name without an exact code page 850 form, which no DOS name designates.
std::optional<std::string> upper_dos_name(std::string_view host_name);

// Whether a DOS name can name a folder entry at all.
bool valid_entry_name(std::string_view name);

}  // namespace dos
