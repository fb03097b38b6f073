// The MS-DOS file services on the host. Drive L: is the host folder named by the
// environment variable SWD_DRIVE_<L>; a drive without one does not exist. DOS
// keeps one current drive and one current directory per drive, initialised from
// the host working directory (the deepest mapped drive folder holding it, else the
// lowest mapped drive at its root; a working directory below a host name without
// a DOS name lies in no drive).
//
// Every path given here is a DOS text in code page 850: absolute (C:\WINDOWS\WIN.INI),
// drive-relative (C:WIN.INI), rooted (\WINDOWS) or relative (WIN.INI). Components
// are matched against host names case-insensitively (code page 850 upper-casing),
// the exact spelling first, then the first in byte order; a component that does
// not exist keeps the spelling given. "." and ".." are resolved in the DOS text and
// ".." stops at the drive root, so no path ever leaves the drive's host folder.
//
// Symbolic links are followed only where they lead into the drive's folder (as
// resolved, so a drive folder that is itself a link is fine). A path through a
// folder on the way that leads elsewhere is not found (76); an entry that is a
// link leading elsewhere, or nowhere, is not found (53) for everything that would
// read, write, list or test what it leads to, and listings pass over it.
// Removing, renaming and replacing act on the entry itself: a link is removed or
// replaced, never what it leads to.
//
// Failures throw dos::Error with the code of the host failure (error.h).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/environment.h"
#include "dos/folder_listing.h"
#include "dos/folder_names.h"

namespace dos {

// A fault hook lets tests fail one operation on one path with an error code.
enum class Op { Open, Create, Read, Write, Rename, Remove, Flush };
using FaultHook = std::function<std::optional<int>(Op op, const std::string& host_path)>;

// What tells one version of a file from another: a write in place changes its
// size or its modification time, a replacement (a new file renamed over it) its
// inode, a change of its access rights its change time.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity identity_of(const struct stat& st);

// A DOS path as one look-up found it on the host, for a caller that asks
// several things of the same path.
struct FoundPath {
  std::filesystem::path host;
  std::optional<struct stat> exact;  // lstat(2) of the host path when the entry exists
  bool absent = false;               // no entry matches the last part
  bool leads_out = false;            // the entry is a link that leads out of the drive or nowhere
  // stat(2) of the host path, asking the system only when the look-up did not;
  // ENOENT for an entry that is absent or leads out.
  bool stat(struct stat& st) const;
  // lstat(2) of the host path, likewise; false where no entry is there.
  bool lstat(struct stat& st) const;
};

// Puts the host file `from` in the place of `to` in one atomic step, as
// FileSystem::replace_file does, but without the fault hook and without telling
// the kept folder names: for threads that write files whose targets were found
// before, and that tell the file system afterwards (FileSystem::note_added).
void replace_host_file(const std::filesystem::path& from, const FoundPath& to);

// A regular file as the file system finds it now, without opening it.
struct FileStatus {
  std::filesystem::path host;
  FileIdentity identity;
};

class FileSystem {
 public:
  // Reads SWD_DRIVE_A to SWD_DRIVE_Z from `env`; `host_cwd` is the host working
  // directory that chooses the current drive and directory.
  FileSystem(const Environment& env, const std::filesystem::path& host_cwd);
  explicit FileSystem(const Environment& env);  // the process's working directory

  // What is wrong with each SWD_DRIVE_<L> that is set but maps no drive (its
  // folder not absolute, or no folder), by letter, in code page 850: "SWD_DRIVE_C:
  // . is not an absolute folder". The drive then does not exist, and a program
  // tells this besides what fails on it.
  const std::map<char, std::string>& unusable_drives() const { return unusable_; }

  bool has_drive(char letter) const;
  char current_drive() const;                   // 'C'
  void change_drive(char letter);               // 68 for an unmapped drive
  // The current directory of a drive (0: the current drive) as "\" or "\SWD\DATA".
  std::string current_dir(char drive = 0) const;
  // CHDIR: makes the directory current on its drive (not the drive current). 76 when
  // it does not exist.
  void change_dir(std::string_view path);
  // MKDIR: 75 when the name exists already, 76 when the folder above is missing.
  // The fault hook sees it as Op::Create.
  void make_dir(std::string_view path);

  // The absolute DOS form of a path: drive letter in capitals, colon, backslashes,
  // "." and ".." resolved, components spelt as given ("C:\WINDOWS\win.ini").
  std::string full_path(std::string_view path) const;
  // The host path a DOS path designates. 76 for a drive without a folder or a
  // folder on the way that leads out of the drive, 53 for an entry that does.
  std::filesystem::path host_path(std::string_view path) const;
  // The DOS form of a host path inside a mapped drive, or nothing.
  std::optional<std::string> dos_path(const std::filesystem::path& host) const;

  // The names (code page 850) of the ordinary files that a path with DOS wildcards
  // designates, ordered by their upper-cased names. The directory part must exist
  // (otherwise the result is empty). "*.*" matches every name. A host name
  // without an exact code page 850 form is no DOS name: this and the other
  // listings pass it over, and no DOS path leads to it.
  std::vector<std::string> find_files(std::string_view pattern) const;
  // Whether a directory holds at least one ordinary file.
  bool has_ordinary_file(std::string_view dir) const;
  // The host names (UTF-8, in byte order) of the ordinary files that find_files
  // passes over as they have no exact code page 850 form, where the pattern
  // matches their lossy form (from_utf8, each unconvertible part a "?").
  std::vector<std::string> files_without_dos_name(std::string_view pattern) const;
  // Whether every entry of a directory is an ordinary file with a DOS name, so
  // that moving the directory moves nothing a listing would not show; false
  // where it cannot be read.
  bool holds_only_ordinary_files(std::string_view dir) const;
  // Whether the path names an ordinary file.
  bool file_exists(std::string_view path) const;
  // Whether the path names a directory.
  bool dir_exists(std::string_view path) const;

  void remove_file(std::string_view path);                  // 53 when missing
  // RMDIR of an empty directory. The fault hook sees it as Op::Remove.
  void remove_dir(std::string_view path);
  // Removes a directory of files the program no longer needs, and its files, on
  // a background thread (late_remove.h), where it lies in the drive; what cannot
  // be removed stays. The fault hook sees it as Op::Remove of the directory.
  void remove_dir_later(std::string_view path);
  // Waits until the directories given to remove_dir_later are dealt with.
  static void finish_removals();
  // Waits until the directory at `path`, where it was given to remove_dir_later,
  // is dealt with.
  void finish_removal(std::string_view path) const;
  void rename_file(std::string_view from, std::string_view to);  // 58 when `to` exists
  // Puts `from` in the place of `to` in one atomic step, replacing `to`.
  void replace_file(std::string_view from, std::string_view to);
  // The same for the host file `from` that the caller made beside `to`.
  void replace_file(const std::filesystem::path& from, const FoundPath& to);
  // The same for a host file `from` whose data is on the disk already (written
  // out since it was made): one rename over `to`, where a replace_file exchanges
  // the names and then removes the old file's. The file replaced is freed on a
  // background thread (late_close.h). The fault hook sees it as Op::Rename.
  void move_over(const std::filesystem::path& from, const FoundPath& to);
  // Gives the host file `from` the second name `to` (a hard link), where no
  // entry is. The fault hook sees it as Op::Create of `to`.
  void link_file(const std::filesystem::path& from, const FoundPath& to);
  // The look-up of a path: 76 for a folder on the way that leads out of the
  // drive; an entry that does is found, marked leads_out.
  FoundPath find(std::string_view path) const;
  std::int64_t file_size(std::string_view path) const;
  // Whether the user may write the file (false for a read-only file; true where
  // no file exists yet, as one can be created there).
  bool writable(std::string_view path) const;
  bool writable(const FoundPath& path) const;
  // The path's host file and identity when it names a regular file.
  std::optional<FileStatus> status(std::string_view path) const;

  // Files report the entries they create or rename, so that the names kept
  // for their folder stay right (folder_names.h).
  void note_added(const std::filesystem::path& host) const { names_.added(host); }
  void note_renamed(const std::filesystem::path& from, const std::filesystem::path& to) const {
    names_.renamed(from, to);
  }
  void note_removed(const std::filesystem::path& host) const { names_.removed(host); }
  // Drops the folder names and listings kept, for a program that asks nothing
  // more of its folders for a while and wants the memory; they are read again
  // when needed.
  void forget_folders() const {
    names_ = FolderNames();
    listings_ = FolderListings();
  }

  // Writes everything changed on the file systems of the mapped drives out to
  // the disk (syncfs(2) once for each file system), so that it survives a reboot
  // that follows. The fault hook sees each as Op::Flush on that drive's folder.
  void flush_drives() const;

  void set_fault_hook(FaultHook hook) { fault_ = std::move(hook); }
  // The code the fault hook gives for this operation on this host path, if any.
  std::optional<int> fault(Op op, const std::filesystem::path& host) const;

 private:
  struct Resolved;
  // The drive and DOS components of a path, without looking at the host.
  Resolved parse(std::string_view path) const;
  Resolved resolve(std::string_view path) const;
  struct Entry;
  // The entry of the host folder `folder` (whose stat(2) is `folder_stat` where
  // the caller holds it) that the DOS name designates; nothing when none does.
  std::optional<Entry> look_up(const std::filesystem::path& folder, const struct stat* folder_stat,
                               std::string_view name) const;
  // Moves `real`, the real path of the folder that holds `entry`, on to the
  // entry's own: 0 where it lies in the drive, else the errno of a look-up or
  // link that failed, or -1 for a link that leads out of the drive.
  int real_step(char drive, std::filesystem::path& real, const Entry& entry) const;
  // The names (code page 850) of the ordinary files in a directory whose
  // upper-cased names begin with `upper_prefix` and that `keep` accepts, in the
  // order of find_files; `keep` sees each name before the system is asked
  // anything about its entry. None where the directory leads out of the drive.
  std::vector<std::string> ordinary_files_in(std::string_view dir, std::string_view upper_prefix,
                                             const std::function<bool(std::string_view)>& keep) const;

  std::map<char, std::filesystem::path> drives_;
  std::map<char, std::string> unusable_;
  std::map<char, std::filesystem::path> roots_;  // each drive's folder with its links resolved
  std::map<char, std::string> current_dirs_;
  char current_drive_ = 0;
  FaultHook fault_;
  mutable FolderNames names_;
  mutable FolderListings listings_;
};

// The host entry of `folder` that the DOS name (code page 850) designates: the
// exact spelling, else the first name in byte order that matches upper-cased;
// nothing when none does or the name is ".", ".." or holds a "/".
std::optional<std::filesystem::path> match_name(const std::filesystem::path& folder, std::string_view name);

// True when a name matches a DOS wildcard pattern: name and extension (after the
// last ".") are matched separately, "*" fills the rest of its part, "?" one
// character; "*.*" matches every name. Letters compare upper-cased.
bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace dos
