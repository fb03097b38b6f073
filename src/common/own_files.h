// The data directory's own files: the settings file, the include and file
// lists and the journal in the data directory itself, and everything in the
// configuration and staging folders there (SWD<n>, ~SWD<n>.NEW, .OLD, .PAK),
// all of which the switch manages itself. A save passes over each of them and a
// restore never puts one back: a saved copy of the settings file put back would
// undo every setting made since, and a configuration folder saved into itself
// would keep copies of its own copies. Other files in the data directory (it
// may be the Windows directory, or a drive's root) are files like any other.
//
// Folders are compared by their real host location (the DOS path mapped to its
// host folder, links resolved, then device and inode of it and each folder
// above it), so that another drive letter mapped onto the same host folder, or
// another spelling of a name, is found too. Each folder of a file is looked up
// once.
#pragma once

#include <string>
#include <string_view>
#include <optional>
#include <unordered_map>
#include <utility>

#include "dos/filesystem.h"

namespace common {

// Whether a bare name (any case) is one the switch gives its own files in the
// data directory: KTOSWD.INI, SWDJRNL.INI, INCLGLBL.INI, INCL<n>.INI,
// FILES<n>.INI and FILES<n>.STG.
bool own_name(std::string_view name);

class OwnFiles {
 public:
  // `data_path` is the data directory's DOS path; where it names no existing
  // directory, nothing lies in it.
  OwnFiles(const dos::FileSystem& fs, std::string_view data_path);

  // Whether a DOS folder is a configuration or staging folder of the data
  // directory or lies below one: every file there is the switch's own.
  bool own_folder(std::string_view folder) const;
  // Whether a DOS folder is the data directory itself, where the files of the
  // own names are the switch's.
  bool data_folder(std::string_view folder) const;
  // Whether a DOS file path is one of the switch's own files.
  bool contains_file(std::string_view path) const;
  // Whether an include entry names nothing but such files: its folder (the
  // entry itself where it names a directory) is an own folder, or it names one
  // of the own names in the data directory, without a wildcard.
  bool contains_pattern(std::string_view pattern) const;

 private:
  enum class Place { Elsewhere, DataFolder, OwnFolder };
  Place place_of(std::string_view folder) const;

  const dos::FileSystem& fs_;
  std::optional<std::pair<dev_t, ino_t>> data_;  // the data directory's device and inode
  mutable std::unordered_map<std::string, Place> folders_;  // place_of's answers
};

}  // namespace common
