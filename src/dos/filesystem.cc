#include "dos/filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <system_error>

#include "dos/cp850.h"
#include "dos/error.h"
#include "dos/late_close.h"
#include "dos/late_remove.h"

namespace fs = std::filesystem;

namespace dos {

struct FileSystem::Resolved : FoundPath {
  char drive;
  std::vector<std::string> parts;  // the DOS components, "." and ".." resolved
};

bool FoundPath::stat(struct stat& st) const {
  if (absent || leads_out) {
    errno = ENOENT;
    return false;
  }
  if (exact && !S_ISLNK(exact->st_mode)) {
    st = *exact;
    return true;
  }
  return ::stat(host.c_str(), &st) == 0;
}

bool FoundPath::lstat(struct stat& st) const {
  if (absent || leads_out) return false;
  if (exact) {
    st = *exact;
    return true;
  }
  return ::lstat(host.c_str(), &st) == 0;
}

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Adds the components of a DOS path text to `parts`, resolving "." and "..";
// ".." at the root stays there.
void add_components(std::vector<std::string>& parts, std::string_view text) {
  while (!text.empty()) {
    std::size_t end = 0;
    while (end < text.size() && !is_separator(text[end])) ++end;
    std::string_view part = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (part.find('\0') != std::string_view::npos) throw Error(kBadFileName);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.emplace_back(part);
  }
}

std::string dos_dir(const std::vector<std::string>& parts) {
  std::string dir;
  for (const auto& part : parts) dir += "\\" + part;
  return dir.empty() ? "\\" : dir;
}

// The host components of `host` below `folder` when `folder` holds it.
std::optional<std::vector<std::string>> components_below(const fs::path& folder, const fs::path& host) {
  auto f = folder.begin();
  auto h = host.begin();
  for (; f != folder.end(); ++f, ++h) {
    if (f->empty()) continue;
    if (h == host.end() || *f != *h) return std::nullopt;
  }
  std::vector<std::string> below;
  for (; h != host.end(); ++h)
    if (!h->empty()) below.push_back(h->string());
  return below;
}

// The host path with every symbolic link on it resolved; nothing, with errno
// set, when it cannot be resolved (missing, a dangling link, a loop).
std::optional<fs::path> real_path(const fs::path& host) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(host.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return fs::path(real.get());
}

bool lies_in(const fs::path& root, const fs::path& real) { return components_below(root, real).has_value(); }

struct Location {
  char drive;
  std::vector<std::string> below;  // host names, UTF-8
};

// The mapped drive whose folder holds `host` most deeply. With `canonical`, both
// sides are compared after resolving links.
std::optional<Location> locate(const std::map<char, fs::path>& drives, const fs::path& host, bool canonical) {
  std::error_code ec;
  const fs::path target = canonical ? fs::weakly_canonical(host, ec) : host.lexically_normal();
  std::optional<Location> best;
  std::size_t best_depth = 0;
  for (const auto& [letter, folder] : drives) {
    const fs::path root = canonical ? fs::weakly_canonical(folder, ec) : folder;
    auto below = components_below(root, target);
    const auto depth = static_cast<std::size_t>(std::distance(root.begin(), root.end()));
    if (below && (!best || depth > best_depth)) {
      best = Location{letter, std::move(*below)};
      best_depth = depth;
    }
  }
  return best;
}

bool is_ordinary(const fs::path& host) {
  std::error_code ec;
  const std::string name = host.filename().string();
  return !name.empty() && name[0] != '.' && fs::is_regular_file(fs::status(host, ec));
}

// Whether the entry `host` of a folder of the drive whose real folder is `root`,
// of the type `type` its folder entry gives (d_type), is a regular file; a link
// counts only where it leads into the drive. The system is asked only where the
// type cannot tell.
bool is_ordinary_entry(const fs::path& root, const fs::path& host, unsigned char type) {
  if (type == DT_REG) return true;
  struct stat st;
  if (type == DT_UNKNOWN) {
    if (::lstat(host.c_str(), &st) != 0) return false;
    if (!S_ISLNK(st.st_mode)) return S_ISREG(st.st_mode);
  } else if (type != DT_LNK) {
    return false;
  }
  const auto real = real_path(host);
  return real && lies_in(root, *real) && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The directory part of a DOS path with wildcards (up to its last "\\", "/" or
// ":") and the name pattern after it.
std::pair<std::string_view, std::string_view> split_directory(std::string_view pattern) {
  const auto cut = pattern.find_last_of("\\/:");
  const std::string_view dir = cut == std::string_view::npos ? std::string_view() : pattern.substr(0, cut + 1);
  return {dir, pattern.substr(dir.size())};
}

// The DOS components of host names below a drive folder; nothing when one of
// them has no exact code page 850 form, as no DOS path leads there.
std::optional<std::vector<std::string>> dos_components(const std::vector<std::string>& host_names) {
  std::vector<std::string> parts;
  for (const auto& name : host_names) {
    auto part = exact_from_utf8(name);
    if (!part) return std::nullopt;
    parts.push_back(std::move(*part));
  }
  return parts;
}

// Throws for a failed rename: ENOENT is about the target's folder when the
// source is there.
[[noreturn]] void throw_rename_errno(const fs::path& from, const fs::path& to) {
  const int err = errno;
  std::error_code ec;
  const bool source_there = fs::exists(fs::symlink_status(from, ec));
  errno = err;
  throw_path_errno(err == ENOENT && source_there ? to : from);
}

bool part_match(std::string_view pattern, std::string_view name) {
  std::size_t i = 0;
  for (; i < pattern.size(); ++i) {
    if (pattern[i] == '*') return true;
    if (i >= name.size()) return false;
    if (pattern[i] != '?' && upper(pattern[i]) != upper(name[i])) return false;
  }
  return i == name.size();
}

std::pair<std::string_view, std::string_view> split_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// The upper-cased leading part that every name a DOS wildcard pattern matches
// begins with: its name part up to the first wildcard.
std::string pattern_prefix(std::string_view pattern) {
  if (pattern == "*.*") return {};
  const std::string_view base = split_extension(pattern).first;
  return upper(base.substr(0, base.find_first_of("*?")));
}

// Runs `drop`, a call that takes the name `host` from its file, with the file
// held open, so that its blocks, freed when nothing holds it any more, are freed
// on the background thread; returns what `drop` returns, errno as it left it.
template <typename Drop>
int freeing_later(const fs::path& host, Drop drop) {
  const int held = ::open(host.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  const int result = drop();
  const int drop_errno = errno;
  if (held >= 0) close_later(held);
  errno = drop_errno;
  return result;
}

// Removes the name `host` at once, like unlink(2), freeing its file later.
int unlink_freeing_later(const fs::path& host) {
  return freeing_later(host, [&] { return ::unlink(host.c_str()); });
}

// Replaces an existing regular file `to` by `from` by exchanging their names and
// removing the old file, now under `from`. The name `to` shows the old or the new
// file at every moment, as with a rename, but a disk file system that starts
// writing the new file out when a rename replaces a file does not here. False
// when the file system cannot exchange names or `to` is no regular file (as
// `to_stat`, its lstat(2) if the caller holds one, tells): the caller renames instead.
bool exchange_with_file(const fs::path& from, const fs::path& to, const std::optional<struct stat>& to_stat) {
  struct stat st;
  if (to_stat) {
    st = *to_stat;
  } else if (::lstat(to.c_str(), &st) != 0) {
    return false;
  }
  if (!S_ISREG(st.st_mode)) return false;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) != 0) return false;
  // The replacement is done even if the old file cannot be removed.
  unlink_freeing_later(from);
  return true;
}

// The process's working directory; empty, which lies in no drive, when it was
// removed.
fs::path working_dir() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? fs::path() : cwd;
}

}  // namespace

std::optional<fs::path> match_name(const fs::path& folder, std::string_view name) {
  return FolderNames().match(folder, name);
}

FileSystem::FileSystem(const Environment& env, const fs::path& host_cwd) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const auto value = env.get(std::string("SWD_DRIVE_") + letter);
    if (!value || value->empty()) continue;
    fs::path folder = fs::path(to_utf8(*value)).lexically_normal();
    std::error_code ec;
    const std::string variable = std::string("SWD_DRIVE_") + letter + ": " + printable(*value);
    if (!folder.is_absolute()) {
      unusable_[letter] = variable + " is not an absolute folder";
      continue;
    }
    if (!fs::is_directory(folder, ec)) {
      unusable_[letter] = variable + " is not a folder";
      continue;
    }
    if (!folder.has_filename()) folder = folder.parent_path();
    auto root = real_path(folder);
    if (!root) {
      unusable_[letter] = variable + " is not a folder";
      continue;
    }
    drives_[letter] = folder;
    roots_[letter] = std::move(*root);
    current_dirs_[letter] = "\\";
  }
  if (drives_.empty()) return;
  current_drive_ = drives_.begin()->first;
  const auto at = locate(drives_, host_cwd, true);
  if (const auto parts = at ? dos_components(at->below) : std::nullopt) {
    current_drive_ = at->drive;
    current_dirs_[at->drive] = dos_dir(*parts);
  }
}

FileSystem::FileSystem(const Environment& env) : FileSystem(env, working_dir()) {}

bool FileSystem::has_drive(char letter) const { return drives_.count(upper(letter)) != 0; }

char FileSystem::current_drive() const { return current_drive_; }

void FileSystem::change_drive(char letter) {
  if (!has_drive(letter)) throw Error(kDeviceUnavailable);
  current_drive_ = upper(letter);
}

std::string FileSystem::current_dir(char drive) const {
  auto it = current_dirs_.find(drive == 0 ? current_drive_ : upper(drive));
  if (it == current_dirs_.end()) throw Error(kDeviceUnavailable);
  return it->second;
}

FileSystem::Resolved FileSystem::parse(std::string_view path) const {
  Resolved r;
  r.drive = current_drive_;
  if (path.size() >= 2 && path[1] == ':') {
    r.drive = upper(path[0]);
    path.remove_prefix(2);
  }
  if (!drives_.count(r.drive)) throw Error(kPathNotFound);
  if (path.empty() || !is_separator(path[0])) add_components(r.parts, current_dirs_.at(r.drive));
  add_components(r.parts, path);
  return r;
}

// An entry of a folder as a look-up found it: its lstat(2), or the errno of the
// lstat that failed for a name its folder lists.
struct FileSystem::Entry {
  fs::path host;
  struct stat st{};
  int error = 0;
};

FileSystem::Resolved FileSystem::resolve(std::string_view path) const {
  Resolved r = parse(path);
  // Each part is looked up in the folder found for the one before, whose real
  // path and stat(2) the walk carries on, so that every folder whose names are
  // read lies in the drive and nothing is asked of the system twice.
  r.host = drives_.at(r.drive);
  fs::path real = roots_.at(r.drive);
  std::optional<struct stat> folder;  // of r.host, known to be a directory
  bool may_be_folder = true;
  for (std::size_t i = 0; i < r.parts.size(); ++i) {
    std::optional<Entry> found = may_be_folder ? look_up(r.host, folder ? &*folder : nullptr, r.parts[i]) : std::nullopt;
    if (!found) {
      for (; i < r.parts.size(); ++i) r.host /= to_utf8(r.parts[i]);
      r.absent = true;
      break;
    }
    const bool last = i + 1 == r.parts.size();
    const int error = real_step(r.drive, real, *found);
    if (error != 0 && !last) throw Error(error < 0 ? kPathNotFound : map_errno(error, false, true));
    r.host = std::move(found->host);
    r.leads_out = error != 0;
    const bool listed = found->error == 0;
    if (listed && last) r.exact = found->st;
    const bool is_dir = listed && S_ISDIR(found->st.st_mode);
    folder = is_dir ? std::optional(found->st) : std::nullopt;
    may_be_folder = is_dir || (listed && S_ISLNK(found->st.st_mode));
  }
  return r;
}

int FileSystem::real_step(char drive, fs::path& real, const Entry& entry) const {
  if (entry.error != 0) return entry.error;
  if (!S_ISLNK(entry.st.st_mode)) {
    real /= entry.host.filename();
    return 0;
  }
  auto target = real_path(real / entry.host.filename());
  if (!target) return errno;
  if (!lies_in(roots_.at(drive), *target)) return -1;
  real = std::move(*target);
  return 0;
}

std::optional<FileSystem::Entry> FileSystem::look_up(const fs::path& folder, const struct stat* folder_stat,
                                                     std::string_view name) const {
  struct stat own;
  const auto stat_own = [&] {
    if (!folder_stat && ::stat(folder.c_str(), &own) == 0 && S_ISDIR(own.st_mode)) folder_stat = &own;
  };
  const auto listed = [](fs::path host) {
    Entry e{std::move(host)};
    if (::lstat(e.host.c_str(), &e.st) != 0) e.error = errno;
    return e;
  };
  if (names_.kept(folder)) stat_own();
  if (folder_stat) {
    if (const auto known = names_.settled_match(folder, name, *folder_stat)) {
      if (known->empty()) return std::nullopt;
      return listed(folder / *known);
    }
  }
  Entry exact{folder / to_utf8(name)};
  if (::lstat(exact.host.c_str(), &exact.st) == 0) return exact;
  stat_own();
  auto other = folder_stat ? names_.match_other_spelling(folder, name, *folder_stat) : std::nullopt;
  if (!other) return std::nullopt;
  return listed(std::move(*other));
}

void FileSystem::change_dir(std::string_view path) {
  Resolved r = resolve(path);
  std::error_code ec;
  if (r.leads_out || !fs::is_directory(r.host, ec)) throw Error(kPathNotFound);
  current_dirs_[r.drive] = dos_dir(r.parts);
}

void FileSystem::make_dir(std::string_view path) {
  const fs::path host = resolve(path).host;
  if (auto code = fault(Op::Create, host)) throw Error(*code);
  if (::mkdir(host.c_str(), 0777) != 0) throw_path_errno(host, true);
  names_.added(host);
}

std::string FileSystem::full_path(std::string_view path) const {
  Resolved r = parse(path);
  return std::string(1, r.drive) + ":" + dos_dir(r.parts);
}

fs::path FileSystem::host_path(std::string_view path) const {
  Resolved r = resolve(path);
  if (r.leads_out) throw Error(kFileNotFound);
  return std::move(r.host);
}

std::optional<std::string> FileSystem::dos_path(const fs::path& host) const {
  auto at = locate(drives_, host, false);
  if (!at) at = locate(drives_, host, true);
  const auto parts = at ? dos_components(at->below) : std::nullopt;
  if (!parts) return std::nullopt;
  return std::string(1, at->drive) + ":" + dos_dir(*parts);
}

std::vector<std::string> FileSystem::find_files(std::string_view pattern) const {
  const auto [dir, name] = split_directory(pattern);
  if (name.empty()) return {};
  return ordinary_files_in(dir, pattern_prefix(name),
                           [name = name](std::string_view file) { return wildcard_match(name, file); });
}

std::vector<std::string> FileSystem::ordinary_files_in(std::string_view dir, std::string_view upper_prefix,
                                                       const std::function<bool(std::string_view)>& keep) const {
  std::vector<std::string> names;
  try {
    const Resolved r = resolve(dir);
    struct stat st;
    if (r.leads_out || !r.stat(st) || !S_ISDIR(st.st_mode)) return {};
    const auto listing = listings_.get(r.host, st);
    if (!listing) return {};
    listing->each_beginning(upper_prefix, [&](const FolderListing::Entry& e) {
      if (keep(e.name) && is_ordinary_entry(roots_.at(r.drive), r.host / to_utf8(e.name), e.type))
        names.emplace_back(e.name);
    });
  } catch (const Error&) {
    return {};
  }
  return names;
}

bool FileSystem::has_ordinary_file(std::string_view dir) const {
  return !ordinary_files_in(dir, "", [](std::string_view) { return true; }).empty();
}

std::vector<std::string> FileSystem::files_without_dos_name(std::string_view pattern) const {
  const auto [dir, name] = split_directory(pattern);
  if (name.empty()) return {};
  std::vector<std::string> found;
  try {
    const Resolved r = resolve(dir);
    if (r.leads_out) return {};
    read_folder_entries(r.host, [&, name = name](std::string_view host_name, unsigned char type) {
      if (host_name.starts_with('.') || exact_from_utf8(host_name) || !wildcard_match(name, from_utf8(host_name)))
        return;
      if (is_ordinary_entry(roots_.at(r.drive), r.host / host_name, type)) found.emplace_back(host_name);
    });
  } catch (const Error&) {
    return {};
  }
  std::sort(found.begin(), found.end());
  return found;
}

bool FileSystem::holds_only_ordinary_files(std::string_view dir) const {
  try {
    const Resolved r = resolve(dir);
    if (r.leads_out) return false;
    bool only = true;
    const bool read = read_folder_entries(r.host, [&](std::string_view host_name, unsigned char type) {
      only = only && !host_name.starts_with('.') && exact_from_utf8(host_name) &&
             is_ordinary_entry(roots_.at(r.drive), r.host / host_name, type);
    });
    return read && only;
  } catch (const Error&) {
    return false;
  }
}

bool FileSystem::file_exists(std::string_view path) const {
  try {
    const Resolved r = resolve(path);
    return !r.leads_out && is_ordinary(r.host);
  } catch (const Error&) {
    return false;
  }
}

bool FileSystem::dir_exists(std::string_view path) const {
  try {
    const Resolved r = resolve(path);
    std::error_code ec;
    return !r.leads_out && fs::is_directory(r.host, ec);
  } catch (const Error&) {
    return false;
  }
}

void FileSystem::remove_file(std::string_view path) {
  const fs::path host = resolve(path).host;
  if (auto code = fault(Op::Remove, host)) throw Error(*code);
  if (unlink_freeing_later(host) != 0) throw_path_errno(host);
  names_.removed(host);
}

void FileSystem::remove_dir(std::string_view path) {
  const fs::path host = resolve(path).host;
  if (auto code = fault(Op::Remove, host)) throw Error(*code);
  if (::rmdir(host.c_str()) != 0) throw_path_errno(host, true);
  names_.removed(host);
}

void FileSystem::remove_dir_later(std::string_view path) {
  const Resolved r = resolve(path);
  if (r.leads_out || r.absent) return;
  if (auto code = fault(Op::Remove, r.host)) throw Error(*code);
  remove_folder_later(r.host);
}

void FileSystem::finish_removals() { wait_for_removals(); }

void FileSystem::finish_removal(std::string_view path) const { wait_for_removal(resolve(path).host); }

void FileSystem::rename_file(std::string_view from, std::string_view to) {
  const Resolved source = resolve(from), target = resolve(to);
  if (source.drive != target.drive) throw Error(kRenameAcrossDisks);
  if (auto code = fault(Op::Rename, source.host)) throw Error(*code);
  if (::renameat2(AT_FDCWD, source.host.c_str(), AT_FDCWD, target.host.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) throw Error(kFileAlreadyExists);
    if (errno != EINVAL && errno != ENOSYS) throw_rename_errno(source.host, target.host);
    // The host file system cannot refuse to replace by itself.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target.host, ec))) throw Error(kFileAlreadyExists);
    if (::rename(source.host.c_str(), target.host.c_str()) != 0) throw_rename_errno(source.host, target.host);
  }
  names_.renamed(source.host, target.host);
}

void FileSystem::replace_file(std::string_view from, std::string_view to) {
  const Resolved source = resolve(from), target = resolve(to);
  if (source.drive != target.drive) throw Error(kRenameAcrossDisks);
  replace_file(source.host, target);
}

void replace_host_file(const fs::path& from, const FoundPath& to) {
  const bool exchanged = !to.absent && exchange_with_file(from, to.host, to.exact);
  if (!exchanged && ::rename(from.c_str(), to.host.c_str()) != 0) throw_rename_errno(from, to.host);
}

void FileSystem::replace_file(const fs::path& from, const FoundPath& to) {
  if (auto code = fault(Op::Rename, from)) throw Error(*code);
  replace_host_file(from, to);
  names_.renamed(from, to.host);
}

void FileSystem::move_over(const fs::path& from, const FoundPath& to) {
  if (auto code = fault(Op::Rename, from)) throw Error(*code);
  const auto rename = [&] { return ::rename(from.c_str(), to.host.c_str()); };
  if ((to.absent ? rename() : freeing_later(to.host, rename)) != 0) throw_rename_errno(from, to.host);
  names_.renamed(from, to.host);
}

void FileSystem::link_file(const fs::path& from, const FoundPath& to) {
  if (auto code = fault(Op::Create, to.host)) throw Error(*code);
  if (::link(from.c_str(), to.host.c_str()) != 0) throw_path_errno(to.host);
  names_.added(to.host);
}

FoundPath FileSystem::find(std::string_view path) const { return resolve(path); }

std::int64_t FileSystem::file_size(std::string_view path) const {
  const Resolved r = resolve(path);
  struct stat st;
  if (!r.stat(st)) throw_path_errno(r.host);
  if (!S_ISREG(st.st_mode)) throw Error(kFileNotFound);
  return st.st_size;
}

FileIdentity identity_of(const struct stat& st) {
  constexpr std::int64_t kNano = 1000000000;
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), st.st_size,
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * kNano + st.st_mtim.tv_nsec,
          static_cast<std::int64_t>(st.st_ctim.tv_sec) * kNano + st.st_ctim.tv_nsec};
}

std::optional<FileStatus> FileSystem::status(std::string_view path) const {
  const Resolved r = resolve(path);
  struct stat st;
  if (!r.stat(st) || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileStatus{r.host, identity_of(st)};
}

bool FileSystem::writable(std::string_view path) const { return writable(find(path)); }

bool FileSystem::writable(const FoundPath& path) const {
  struct stat st;
  if (!path.stat(st)) return errno == ENOENT;
  return (st.st_mode & S_IWUSR) != 0 && ::access(path.host.c_str(), W_OK) == 0;
}

void FileSystem::flush_drives() const {
  std::set<dev_t> flushed;
  for (const auto& [letter, folder] : drives_) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) throw_path_errno(folder, true);
    if (!flushed.insert(st.st_dev).second) continue;
    if (auto code = fault(Op::Flush, folder)) throw Error(*code);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw_path_errno(folder, true);
    const int result = ::syncfs(fd);
    const int err = errno;
    ::close(fd);
    if (result != 0) throw Error(map_errno(err, true));
  }
}

std::optional<int> FileSystem::fault(Op op, const fs::path& host) const {
  if (!fault_) return std::nullopt;
  return fault_(op, host.string());
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  const auto [pattern_base, pattern_ext] = split_extension(pattern);
  const auto [name_base, name_ext] = split_extension(name);
  return part_match(pattern_base, name_base) && part_match(pattern_ext, name_ext);
}

}  // namespace dos
