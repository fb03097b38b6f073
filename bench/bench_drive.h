// The drive of the switch benchmark: a host folder mapped as C: holding a Windows
// directory with F files (sizes mixed from 1 KB to 1 MB, about 100 KB on average,
// text-like so that they compress) that one global include entry names, and a
// data directory with two configurations: 1 is current, 2 is saved (its copies,
// or its archive, and its file list FILES2.INI written here, not by the starter).
// The contents of the two configurations differ, so a restore can be checked.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct DriveFile {
  std::string name;  // DOS name, also the host name
  std::size_t size;
};

// The file names and sizes of a drive with `count` files; the same every run.
std::vector<DriveFile> drive_files(std::size_t count);

// The content of one file in configuration `config` (1 or 2).
std::string file_content(const DriveFile& file, int config);

// Writes every file with its content in configuration `config` into `dir`.
void write_files(const std::vector<DriveFile>& files, int config, const std::filesystem::path& dir);

class BenchDrive {
 public:
  // Lays out the drive under `root` (emptied first). With `compressed`, settings
  // ask for archives and configuration 2 is kept as SWD2.ZIP, packed by running
  // the PKZIP.EXE found at `pkzip` on it.
  BenchDrive(std::filesystem::path root, std::size_t count, bool compressed,
             const std::filesystem::path& pkzip);

  const std::filesystem::path& root() const { return root_; }
  const std::vector<DriveFile>& files() const { return files_; }
  // The environment of a run of the starter on this drive.
  std::vector<std::string> environment() const;
  std::filesystem::path windows_dir() const { return root_ / "WINDOWS" / "SYSTEM"; }
  std::filesystem::path config_dir(int config) const;

  // Makes configuration 1 current again, as before the first run.
  void make_config1_current() const;
  // Empty when the drive holds what a switch from 1 to 2 leaves; otherwise what
  // is wrong.
  std::string check_switched() const;

 private:
  void write_settings(bool compressed) const;
  void write_config2_list() const;

  std::filesystem::path root_;
  std::vector<DriveFile> files_;
  bool compressed_;
};

}  // namespace bench
