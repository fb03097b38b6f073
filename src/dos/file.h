// Open files of the MS-DOS services: a byte stream and CR LF text lines on top of
// it. A File is closed by its destructor on every path; every failure throws
// dos::Error. The fault hook of the FileSystem that opened a file applies to it.
// A file is opened only where the file system's look-up stays in the drive
// (filesystem.h): a link that leads out of it is not found (53).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "dos/filesystem.h"

namespace dos {

// What a file carries besides its bytes and that a file taking its place can
// take over.
struct FileAttributes {
  mode_t mode = 0;  // the permission bits (0777)
  uid_t owner = 0;
  gid_t group = 0;
  timespec mtime{};
  std::int64_t size = 0;  // in bytes
};
FileAttributes attributes_of(const struct stat& st);

// The most that one system call of File::copy_to copies.
inline constexpr std::size_t kSystemCopyStep = std::size_t{1} << 20;

class File {
 public:
  // Opens an ordinary file for reading; `attributes`, when given, receives the
  // file's attributes as the open found them.
  static File open_read(const FileSystem& fs, std::string_view path, FileAttributes* attributes = nullptr);
  // Creates the file, replacing one of the same name.
  static File create(const FileSystem& fs, std::string_view path);
  // Creates a file that must not exist yet (58 when it does).
  static File create_new(const FileSystem& fs, std::string_view path);
  // The same for a host path the caller chose.
  static File create_new_host(const FileSystem& fs, const std::filesystem::path& host);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Reads up to n bytes; returns how many were read (0 at the end).
  std::size_t read(void* buffer, std::size_t n);
  void write(const void* data, std::size_t n);
  void write(std::string_view text) { write(text.data(), text.size()); }
  // Copies up to n bytes from this file's position to `out`'s inside the system,
  // without passing them through the program; returns how many were copied. It
  // stops early at the end of this file, where the system cannot copy between the
  // two and on any failure: the caller copies the rest with read() and write(),
  // which report the failure or the early end. The fault hook sees each system
  // call as an Op::Read of this file and an Op::Write of `out`; a fault stops
  // the copy there, as a failure of the call does. Each call copies at most
  // kSystemCopyStep bytes, which costs no more than one call for the whole file
  // and lets a failure or a fault land part-way through a large copy.
  std::size_t copy_to(File& out, std::size_t n);
  FileIdentity identity() const;
  FileAttributes attributes() const;
  // Sets the permission bits (0777 of `mode`); a file that has them already is
  // left as it is (a change of mode is an update of the file that costs the
  // disk a write).
  void set_mode(mode_t mode);
  // Sets the owner and group; only a privileged program may give a file away.
  void set_owner(uid_t owner, gid_t group);
  // Sets the modification time; the access time becomes now.
  void set_mtime(const timespec& mtime);
  // The host file the DOS path designated when the file was opened.
  const std::filesystem::path& host_path() const { return host_; }
  void close();  // reports a failure of the final close
  bool is_open() const { return fd_ >= 0; }

 private:
  File(const FileSystem& fs, int fd, std::filesystem::path host);
  const FileSystem* fs_;
  int fd_;
  std::filesystem::path host_;
};

// Reads text lines through a buffer. A line ends at CR LF, at a lone LF or at a
// lone CR; the end of the file ends the last line. Line texts hold no line end.
class LineReader {
 public:
  explicit LineReader(File& file, std::size_t buffer_size = 4096);
  // Reads the next line; false at the end of the file.
  bool read_line(std::string& line);

 private:
  bool fill();
  File& file_;
  std::string buffer_;
  std::size_t pos_ = 0, end_ = 0;
  bool eof_ = false;
};

// Writes text lines, each ended by CR LF, through a buffer.
class LineWriter {
 public:
  explicit LineWriter(File& file, std::size_t buffer_size = 4096);
  ~LineWriter();  // flushes what is left, ignoring a failure; call flush() to see it
  void write_line(std::string_view line);
  void flush();

 private:
  File& file_;
  std::string buffer_;
  std::size_t limit_;
};

}  // namespace dos
