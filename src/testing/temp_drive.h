// A temporary DOS drive C: for the tests: a fresh host folder, mapped as C: in
// env() (SWD_DRIVE_C), removed with everything in it when the object goes, files
// and folders a test made read-only included. Files and folders are named by
// paths relative to the folder, with slashes ("SWD/KTOSWD.INI"); the writers make
// the folders on the way.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/environment.h"

namespace testkit {

class TempDrive {
 public:
  // The folder is made in `parent`, the host's temporary directory unless told.
  explicit TempDrive(const std::filesystem::path& parent = std::filesystem::temp_directory_path());
  ~TempDrive();
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path host(std::string_view relative) const { return root_ / relative; }

  // Writes the file and returns its host path.
  std::filesystem::path write(std::string_view relative, std::string_view bytes = "") const;
  // Writes the file from lines, each ended by CR LF, as DOS settings files are.
  std::filesystem::path write_lines(std::string_view relative, const std::vector<std::string>& lines) const;
  // Makes the folder and returns its host path.
  std::filesystem::path make_dir(std::string_view relative) const;
  // The whole file; nothing when it cannot be read or is a folder.
  std::optional<std::string> read(std::string_view relative) const;
  bool exists(std::string_view relative) const;
  // The file's lstat(2); a missing file fails the test.
  struct stat stat(std::string_view relative) const;
  mode_t mode(std::string_view relative) const { return stat(relative).st_mode & 07777; }
  void set_mtime(std::string_view relative, const timespec& mtime) const;
  // The names in the drive's root folder that begin with `prefix`.
  std::vector<std::string> names_beginning(std::string_view prefix) const;

  // The variables the DOS services of a test read: SWD_DRIVE_C to begin with.
  dos::MapEnvironment& env() { return env_; }
  const dos::MapEnvironment& env() const { return env_; }

 private:
  std::filesystem::path root_;
  dos::MapEnvironment env_;
};

// A new empty folder in `parent`, its name beginning with `prefix`; the caller
// removes it (remove_tree).
std::filesystem::path make_temp_folder(std::string_view prefix,
                                       const std::filesystem::path& parent = std::filesystem::temp_directory_path());

// Removes the folder and everything in it, first giving the owner back the access
// to every file and folder a test took it from.
void remove_tree(const std::filesystem::path& folder);

// The whole file at a host path; nothing when it cannot be read or is a folder.
std::optional<std::string> read_file(const std::filesystem::path& host);
// Writes the file at a host path, making the folders on the way.
void write_file(const std::filesystem::path& host, std::string_view bytes);

}  // namespace testkit
