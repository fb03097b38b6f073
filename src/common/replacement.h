// A file written beside the file it is to replace. Once complete it takes the
// target's place in one atomic rename, so the target is never missing and never
// partly written; on every other way out (a failure, the program end) it is
// removed again, so no temporary file stays behind.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/runtime.h"
#include "dos/file.h"

namespace common {

class ReplacementFile {
 public:
  ReplacementFile(Runtime& rt, std::string path) : rt_(rt), path_(std::move(path)) {}
  // A file beside `target`, which one look-up found as `found`, named on the host
  // as the target followed by `suffix`: a name of the program's own that needs no
  // look-up of its own. commit() puts it in the found target's place.
  ReplacementFile(Runtime& rt, std::string_view target, dos::FoundPath found, std::string_view suffix);
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile();

  const std::string& path() const { return path_; }
  // Creates the file new, removing a stale one of that name first. Throws dos::Error.
  dos::File& create();
  dos::File& file() { return *file_; }
  // Closes the file and renames it over `target`. The rename alone shows every
  // other program, and a program killed at any moment, either the old target or
  // the new one whole, so the file is not flushed to the disk first: a flush per
  // file cost a switch more than all its copying. Throws dos::Error.
  void commit(std::string_view target);
  void commit();

 private:
  struct Beside {
    dos::FoundPath target;
    std::filesystem::path host;
  };

  Runtime& rt_;
  std::string path_;
  std::optional<Beside> beside_;
  std::optional<dos::File> file_;
  bool committed_ = false;
};

}  // namespace common
