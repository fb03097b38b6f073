// The files of a benchmark drive and their contents. A file has a DOS place (the
// folder as an include entry or progman.ini names it, and its DOS name) and a host
// place below the drive's root, which may be spelt otherwise (lower case). Its
// content depends on the configuration, 1 or 2, so that a restore can be checked:
// text of words in CR LF lines that deflates to about a third, like the settings
// and help texts of an installation, or, for a group file, a Program Manager group
// whose title and items name the configuration. Contents are the same every run.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct DriveFile {
  std::string dos_dir;    // with its closing backslash: "C:\WINDOWS\SYSTEM\"
  std::string host_dir;   // below the drive's root: "WINDOWS/SYSTEM"
  std::string name;       // the DOS name, also the name of its saved copy
  std::string host_name;  // the name on the host
  std::size_t size = 0;   // bytes of text; unused for a group file
  int group = 0;          // not 0: the number of the Program Manager group it holds

  std::string dos_path() const { return dos_dir + name; }
  std::string relative() const { return host_dir + "/" + host_name; }
};

std::string file_content(const DriveFile& file, int config);

// Writes `bytes` as the whole file at `path`; throws std::runtime_error when it cannot.
void write_file(const std::filesystem::path& path, std::string_view bytes);

// Writes every file with its content in configuration `config`: at its host place
// below `root`, or, with `flat`, under its DOS name straight into `root`.
void write_files(const std::vector<DriveFile>& files, int config, const std::filesystem::path& root, bool flat);

}  // namespace bench
