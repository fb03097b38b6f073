// The archive file as PKZIP writes it: the new archive goes into a temporary
// file beside it, named "." + archive name + ".PKZIP-" + six random characters
// (temp_name.h), which is renamed over the archive only once every byte of it
// is written. A failure, or a run killed part-way, leaves the old archive (or
// none) and never a partial one in its place.
//
// The temporary file is locked (flock) while its run lives, so that a later run
// can tell a temporary of a dead run, which it removes, from one in use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace archiver {

// The new archive being written. Writes go through a buffer that seeks within
// itself: an entry's header, written again once its data is known, mostly
// stays inside the buffer and costs no system call. Every call gives false
// with errno set when it fails; the destructor removes a file not committed.
class TempArchive {
 public:
  TempArchive() = default;
  TempArchive(const TempArchive&) = delete;
  TempArchive& operator=(const TempArchive&) = delete;
  ~TempArchive() { discard(); }

  // Creates the temporary file beside `archive`.
  bool create(const std::filesystem::path& archive);
  bool write(const char* data, std::size_t n);
  std::uint64_t tell() const { return base_ + pos_; }
  // As lseek(2) does, with SEEK_SET, SEEK_CUR or SEEK_END.
  bool seek(std::int64_t offset, int whence);
  // Puts the complete new archive in the archive's place, with the old one's
  // access rights.
  bool commit(const std::filesystem::path& archive);
  void discard();

 private:
  bool flush();

  std::filesystem::path path_;
  int fd_ = -1;
  int lock_fd_ = -1;
  std::string buffer_;
  std::uint64_t base_ = 0;  // the bytes from base_ on are in buffer_ until flushed
  std::size_t pos_ = 0;     // the write position is base_ + pos_
};

// Whether a host name in the archive's folder is a temporary of that archive.
bool is_archive_temp(const std::filesystem::path& archive, std::string_view name);

// Removes the temporaries of the archive that no living run holds.
void remove_stale_temps(const std::filesystem::path& archive);

}  // namespace archiver
