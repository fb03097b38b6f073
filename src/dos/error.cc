#include "dos/error.h"

#include <cerrno>
#include <map>
#include <system_error>

namespace dos {

Error::Error(int code) : std::runtime_error(error_text(code)), code_(code) {}

std::string error_text(int code) {
  static const std::map<int, const char*> texts = {
      {5, "Illegal function call"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {9, "Subscript out of range"},
      {11, "Division by zero"},
      {13, "Type mismatch"},
      {14, "Out of string space"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {54, "Bad file mode"},
      {55, "File already open"},
      {57, "Device I/O error"},
      {58, "File already exists"},
      {61, "Disk full"},
      {62, "Input past end of file"},
      {64, "Bad file name"},
      {67, "Too many files"},
      {68, "Device unavailable"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {72, "Disk-media error"},
      {74, "Rename across disks"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      // The forms layer's own codes.
      {340, "Control array element does not exist"},
      {380, "Invalid property value"},
      {730, "Control not found"},
  };
  if (code == 0) return "";
  auto it = texts.find(code);
  return it == texts.end() ? "Unprintable error" : it->second;
}

int map_errno(int err, bool on_directory, bool missing_dir) {
  switch (err) {
    case ENOENT: return missing_dir ? 76 : 53;
    case ENOTDIR: return 76;
    case EACCES:
    case EPERM:
    case EROFS: return 70;
    case EEXIST: return on_directory ? 75 : 58;
    case ENOSPC:
    case EDQUOT: return 61;
    case EIO: return 57;
    case EMFILE:
    case ENFILE: return 67;
    case ENAMETOOLONG: return 64;
    case EISDIR: return 75;
    case EXDEV: return 74;
    case ENOMEM: return 7;
    default: return 75;
  }
}

void throw_errno(bool on_directory, bool missing_dir) {
  throw Error(map_errno(errno, on_directory, missing_dir));
}

void throw_path_errno(const std::filesystem::path& host, bool on_directory) {
  const int err = errno;
  std::error_code ec;
  const bool missing_dir = err == ENOENT && !std::filesystem::is_directory(host.parent_path(), ec);
  throw Error(map_errno(err, on_directory, missing_dir));
}

}  // namespace dos
