/*
 * Turns host errno values into the program's error codes, and codes into texts. After a failed
 * call, throw_errno or throw_path_errno maps errno and throws an Error, whose constructor looks up
 * the text for what(). Both read errno themselves, so they must be called before anything else can
 * change it.
 */
#include "dos/error.h"

#include <cerrno>
#include <map>
#include <system_error>

namespace dos {

Error::Error(int code) : std::runtime_error(error_text(code)), code_(code) {}

std::string error_text(int code) {
  static const std::map<int, const char*> texts = {
      {kIllegalFunctionCall, "Illegal function call"},
      {kOverflow, "Overflow"},
      {kOutOfMemory, "Out of memory"},
      {kSubscriptOutOfRange, "Subscript out of range"},
      {kDivisionByZero, "Division by zero"},
      {kTypeMismatch, "Type mismatch"},
      {kOutOfStringSpace, "Out of string space"},
      {kBadFileNameOrNumber, "Bad file name or number"},
      {kFileNotFound, "File not found"},
      {kBadFileMode, "Bad file mode"},
      {kFileAlreadyOpen, "File already open"},
      {kDeviceIoError, "Device I/O error"},
      {kFileAlreadyExists, "File already exists"},
      {kDiskFull, "Disk full"},
      {kInputPastEnd, "Input past end of file"},
      {kBadFileName, "Bad file name"},
      {kTooManyFiles, "Too many files"},
      {kDeviceUnavailable, "Device unavailable"},
      {kPermissionDenied, "Permission denied"},
      {kDiskNotReady, "Disk not ready"},
      {kDiskMediaError, "Disk-media error"},
      {kRenameAcrossDisks, "Rename across disks"},
      {kPathFileAccessError, "Path/File access error"},
      {kPathNotFound, "Path not found"},
      // The forms layer's own codes (forms/error_codes.h).
      {340, "Control array element does not exist"},
      {380, "Invalid property value"},
      {730, "Control not found"},
  };
  // Answered before the lookup, which would otherwise give "Unprintable error" for 0.
  if (code == 0) return "";
  auto it = texts.find(code);
  return it == texts.end() ? "Unprintable error" : it->second;
}

int map_errno(int err, bool on_directory, bool missing_dir) {
  switch (err) {
    case ENOENT: return missing_dir ? kPathNotFound : kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kPermissionDenied;
    case EEXIST: return on_directory ? kPathFileAccessError : kFileAlreadyExists;
    case ENOSPC:
    case EDQUOT: return kDiskFull;
    case EIO: return kDeviceIoError;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case ENAMETOOLONG: return kBadFileName;
    case EISDIR: return kPathFileAccessError;
    case EXDEV: return kRenameAcrossDisks;
    case ENOMEM: return kOutOfMemory;
    // An errno without a case of its own becomes 75, so a failure still gets a code.
    default: return kPathFileAccessError;
  }
}

void throw_errno(bool on_directory, bool missing_dir) {
  throw Error(map_errno(errno, on_directory, missing_dir));
}

int map_path_errno(const std::filesystem::path& host, bool on_directory) {
  // Saved first, because the directory check below makes system calls that can overwrite errno.
  const int err = errno;
  std::error_code ec;
  // The parent is looked at only for ENOENT: a missing file in an existing folder gives 53, and 76
  // if the folder is missing too. With `ec`, a check that fails counts as a missing folder instead
  // of throwing a filesystem_error.
  const bool missing_dir = err == ENOENT && !std::filesystem::is_directory(host.parent_path(), ec);
  return map_errno(err, on_directory, missing_dir);
}

void throw_path_errno(const std::filesystem::path& host, bool on_directory) {
  throw Error(map_path_errno(host, on_directory));
}

}  // namespace dos
