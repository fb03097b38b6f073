// Run-time errors of the MS-DOS services. Every platform operation reports a
// failure by throwing dos::Error with the program's error code (53 "File not
// found", 76 "Path not found", ...). error_text gives the standard text of a code.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace dos {

// The error codes by meaning. The forms layer's own codes are in forms/error_codes.h.
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kDivisionByZero = 11;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kFileAlreadyExists = 58;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kRenameAcrossDisks = 74;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;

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

// The code for errno after an operation on the host path `host`: ENOENT is 76
// when the folder that should hold `host` is missing, else 53.
int map_path_errno(const std::filesystem::path& host, bool on_directory = false);
// Throws Error(map_path_errno(host, on_directory)).
[[noreturn]] void throw_path_errno(const std::filesystem::path& host, bool on_directory = false);

}  // namespace dos
