#include "dos/folder_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <system_error>

#include "dos/cp850.h"

namespace dos {
namespace fs = std::filesystem;

namespace {

// Folders whose names are kept at a time; more are read again when needed.
constexpr std::size_t kFolders = 64;

bool stat_folder(const fs::path& folder, struct stat& st) {
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

std::optional<std::string> upper_dos_name(std::string_view host_name) {
  const auto name = exact_from_utf8(host_name);
  if (!name) return std::nullopt;
  return upper(*name);
}

bool valid_entry_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::optional<fs::path> FolderNames::match(const fs::path& folder, std::string_view name) {
  if (!valid_entry_name(name)) return std::nullopt;
  std::error_code ec;
  const fs::path exact = folder / to_utf8(name);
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
  const auto found = names->names.find(upper(name));
  if (found == names->names.end() || found->second.empty()) return std::nullopt;
  return folder / *found->second.begin();
}

FolderNames::Folder* FolderNames::current(const fs::path& folder, const struct stat& st) {
  auto it = folders_.find(folder.string());
  if (it != folders_.end() && it->second.device == st.st_dev && it->second.inode == st.st_ino &&
      same_time(it->second.mtime, st.st_mtim))
    return &it->second;
  if (it == folders_.end() && folders_.size() >= kFolders) folders_.clear();
  Folder& entry = folders_[folder.string()];
  entry = Folder{st.st_dev, st.st_ino, st.st_mtim, {}};
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    folders_.erase(folder.string());
    return nullptr;
  }
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view host_name = e->d_name;
    if (host_name == "." || host_name == "..") continue;
    if (const auto key = upper_dos_name(host_name)) entry.names[*key].insert(std::string(host_name));
  }
  ::closedir(dir);
  return &entry;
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
  update(from.parent_path(), {{from.filename().string(), false}, {to.filename().string(), true}});
}

void FolderNames::update(const fs::path& folder, const std::vector<std::pair<std::string, bool>>& changes) {
  auto it = folders_.find(folder.string());
  if (it == folders_.end()) return;
  struct stat st;
  if (!stat_folder(folder, st)) {
    folders_.erase(it);
    return;
  }
  Folder& entry = it->second;
  for (const auto& [name, present] : changes) {
    const auto key = upper_dos_name(name);
    if (!key) continue;
    std::set<std::string>& names = entry.names[*key];
    if (present)
      names.insert(name);
    else
      names.erase(name);
  }
  entry.device = st.st_dev;
  entry.inode = st.st_ino;
  entry.mtime = st.st_mtim;
}

}  // namespace dos
