// Run-time errors of the MS-DOS services. Every platform operation reports a
// failure by throwing dos::Error with the program's error code (53 "File not
// found", 76 "Path not found", ...). error_text gives the standard text of a code.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace dos {

class Error : public std::runtime_error {
 public:
  explicit Error(int code);
  int code() const { return code_; }

 private:
  int code_;
};

// The standard text of an error code: "File not found" for 53, "Unprintable error"
// for a code without a text of its own, the empty text for 0.
std::string error_text(int code);

// What a host errno means as an error code. `on_directory` is true where the
// failing operation created a directory (EEXIST is then 75, not 58); `missing_dir`
// is true when ENOENT came from a folder on the way rather than the file (76, not 53).
int map_errno(int err, bool on_directory = false, bool missing_dir = false);

// Throws Error(map_errno(errno, ...)).
[[noreturn]] void throw_errno(bool on_directory = false, bool missing_dir = false);

// Throws the error for errno after an operation on the host path `host`: ENOENT
// is 76 when the folder that should hold `host` is missing, else 53.
[[noreturn]] void throw_path_errno(const std::filesystem::path& host, bool on_directory = false);

}  // namespace dos
