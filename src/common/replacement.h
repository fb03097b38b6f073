// A file written beside the file it is to replace. Once complete it takes the
// target's place in one atomic rename, so the target is never missing and never
// partly written; on every other way out (a failure, the program end) it is
// removed again, so no temporary file stays behind (but after kill -9).
//
// Its name is a base name the caller gives followed by a suffix of this writer's
// own: "." + the process id + "." + a number, counted up from 0 past names that
// exist (KTOSWD.new.4711.0). The file is created only where no file is, so two
// programs writing the same file never share or remove each other's temporary
// file, and one left behind by a killed program is never in the way (the starter
// removes such files where it looks: remove_dead_writers_files).
//
// Before the rename the file takes over the permission bits of the regular file
// it replaces and, in a program run by root, its owner and group, so a private
// file stays private; a file that replaces none keeps the default (0666 less the
// umask). A copy gives it its source's permission bits and modification time
// instead (take_mode_and_time), as DOS COPY keeps a file's date.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dos/file.h"
#include "dos/filesystem.h"

namespace common {

// What a copy's temporary file beside its destination adds to the hidden name.
inline constexpr std::string_view kCopyTempSuffix = ".$sw";

// Removes from the DOS directory `dir` the files that writers killed on the way
// left behind: temporary files of the settings files these programs write (the
// main settings, the journal, the user record, include and file lists:
// "KTOSWD.new.4711.0") and of copies (".WIN.INI.$sw.4711.0") whose writer's
// process runs no more. Only regular files go, by their own names; a folder that
// cannot be read is passed over.
void remove_dead_writers_files(dos::FileSystem& fs, std::string_view dir);

class ReplacementFile {
 public:
  // A file named on the DOS path `base` followed by the writer's suffix.
  ReplacementFile(dos::FileSystem& fs, std::string base) : fs_(fs), base_(std::move(base)), path_(base_) {}
  // A file beside `target`, which one look-up found as `found`, named on the host
  // as a hidden file: "." + the target's name + `suffix` + the writer's suffix
  // (.WIN.INI.$sw.4711.0). No listing of ordinary files (a save's wildcard, a
  // pack of *.*) ever takes one in, also when a killed program left it behind.
  // The name needs no look-up of its own; commit() puts the file in the found
  // target's place.
  ReplacementFile(dos::FileSystem& fs, std::string_view target, dos::FoundPath found, std::string_view suffix);
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile();

  // The DOS path of the file: the one created, or tried last when create() failed.
  const std::string& path() const { return path_; }
  // Creates the file under the first free name. Throws dos::Error.
  dos::File& create();
  dos::File& file() { return *file_; }
  // The permission bits and modification time the file takes at commit in place
  // of the replaced file's permission bits.
  void take_mode_and_time(const dos::FileAttributes& source) { source_ = source; }
  // Closes the file and renames it over `target`. The rename alone shows every
  // other program, and a program killed at any moment, either the old target or
  // the new one whole, so the file is not flushed to the disk first: a flush per
  // file cost a switch more than all its copying. Throws dos::Error.
  void commit(std::string_view target);
  void commit();

 private:
  // Sets what the file takes over (see above) from `target`, the entry it replaces.
  void take_over(const dos::FoundPath& target);
  void put_in_place(const dos::FoundPath& target);

  struct Beside {
    dos::FoundPath target;
    std::filesystem::path base;  // the host name before the writer's suffix
  };

  dos::FileSystem& fs_;
  std::string base_;
  std::string path_;
  std::optional<Beside> beside_;
  std::filesystem::path host_;  // the file created, on the host
  std::optional<dos::File> file_;
  std::optional<dos::FileAttributes> source_;
  bool committed_ = false;
};

}  // namespace common
