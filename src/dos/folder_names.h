// Which host names the entries of a folder have, kept per host folder and keyed
// by their upper-cased DOS form, so that a DOS name not spelt exactly as on the
// host is found without reading the whole folder every time.
//
// A folder's names are used only while the folder has the identity (device,
// inode, modification time) they were read under. The file system's own
// creations, renames and removals change that time, so they report themselves
// here and the names are updated in place with the identity they leave. A change
// by another program shows as a new identity and the folder is read again; one
// that lands in the same clock tick as the file system's own change, between its
// lookup and its update, is not seen (no other program writes a DOS drive while
// the starter runs). Host names without an exact code page 850 form are not
// kept: no DOS name designates them, so two host names never come to one DOS
// name through a conversion that loses what told them apart.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dos {

class FolderNames {
 public:
  // The host entry of `folder` that the DOS name (code page 850) designates: the
  // exact spelling, else the first name in byte order that matches upper-cased;
  // nothing when none does or the name is ".", ".." or holds a "/" or a NUL.
  std::optional<std::filesystem::path> match(const std::filesystem::path& folder, std::string_view name);
  // The same for a name the caller found missing spelt exactly, in a folder whose
  // stat(2) it holds: nothing is asked of the system twice.
  std::optional<std::filesystem::path> match_other_spelling(const std::filesystem::path& folder,
                                                            std::string_view name, const struct stat& folder_stat);

  // The file system made or removed the entry `host`.
  void added(const std::filesystem::path& host);
  void removed(const std::filesystem::path& host);
  // The file system renamed the entry `from` to `to`.
  void renamed(const std::filesystem::path& from, const std::filesystem::path& to);

 private:
  struct Folder {
    dev_t device = 0;
    ino_t inode = 0;
    timespec mtime{};
    std::unordered_map<std::string, std::set<std::string>> names;  // upper-cased DOS name -> host names
  };
  Folder* current(const std::filesystem::path& folder, const struct stat& st);
  // Records the entries' changes in their folder's names, under the identity the
  // folder has now.
  void update(const std::filesystem::path& folder, const std::vector<std::pair<std::string, bool>>& changes);

  std::unordered_map<std::string, Folder> folders_;
};

// The upper-cased DOS form (code page 850) of a host name (UTF-8); nothing for
// a name without an exact code page 850 form, which no DOS name designates.
std::optional<std::string> upper_dos_name(std::string_view host_name);

// Whether a DOS name can name a folder entry at all.
bool valid_entry_name(std::string_view name);

}  // namespace dos
