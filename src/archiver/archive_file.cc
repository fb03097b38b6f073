#include "archiver/archive_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "archiver/function_source.h"
#include "archiver/temp_name.h"

namespace archiver {
namespace {

namespace fs = std::filesystem;

// Writes go through a buffer that seeks within itself: libzip writes each entry's
// local header, its data, then goes back to write the header again, which for
// most entries stays inside the buffer and costs no system call.
constexpr std::size_t kWriteBuffer = 1 << 16;

std::string temp_stem(const fs::path& archive) { return archive.filename().string() + ".PKZIP"; }

bool pwrite_all(int fd, const char* data, std::size_t n, std::uint64_t offset) {
  while (n > 0) {
    const ssize_t done = ::pwrite(fd, data, n, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    data += done;
    n -= static_cast<std::size_t>(done);
    offset += static_cast<std::uint64_t>(done);
  }
  return true;
}

// The new archive being written: the bytes from `base` on are in `buffer` until
// flushed; the write position is base + pos.
class TempArchive {
 public:
  TempArchive() = default;
  TempArchive(const TempArchive&) = delete;
  TempArchive& operator=(const TempArchive&) = delete;
  ~TempArchive() { discard(); }

  // The temporary file is written through one descriptor and locked through
  // another, so that the lock outlives the final close of the written data.
  bool create(const fs::path& archive) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = archive.parent_path() / temp_name(temp_stem(archive));
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0) break;
      if (errno != EEXIST) break;
    }
    if (fd_ < 0) {
      path_.clear();
      return false;
    }
    lock_fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (lock_fd_ >= 0 && ::flock(lock_fd_, LOCK_EX) == 0) {
      // The buffer's whole size at once: grown as it fills, it would pass through
      // copies that together take several times that.
      buffer_.reserve(kWriteBuffer);
      return true;
    }
    discard();
    return false;
  }
  bool write(const char* data, std::size_t n) {
    if (pos_ + n > kWriteBuffer && !flush()) return false;
    if (n >= kWriteBuffer) {
      if (!pwrite_all(fd_, data, n, base_)) return false;
      base_ += n;
      return true;
    }
    buffer_.resize(std::max(buffer_.size(), pos_ + n));
    std::memcpy(buffer_.data() + pos_, data, n);
    pos_ += n;
    return true;
  }
  std::uint64_t tell() const { return base_ + pos_; }
  bool seek(std::int64_t offset, int whence) {
    std::int64_t from = 0;
    if (whence == SEEK_CUR) from = static_cast<std::int64_t>(tell());
    if (whence == SEEK_END) {
      struct stat st;
      if (::fstat(fd_, &st) != 0) return false;
      from = std::max<std::int64_t>(st.st_size, static_cast<std::int64_t>(base_ + buffer_.size()));
    }
    if (from + offset < 0) {
      errno = EINVAL;
      return false;
    }
    const auto target = static_cast<std::uint64_t>(from + offset);
    if (target >= base_ && target <= base_ + buffer_.size()) {
      pos_ = static_cast<std::size_t>(target - base_);
      return true;
    }
    if (!flush()) return false;
    base_ = target;
    return true;
  }
  // Puts the complete new archive in the archive's place, with the old one's
  // access rights. The final close reports a write that failed late; only then
  // the rename, with the lock still held.
  bool commit(const fs::path& archive) {
    if (!flush()) return false;
    struct stat st;
    if (::stat(archive.c_str(), &st) == 0) ::fchmod(fd_, st.st_mode & 07777);
    if (::close(std::exchange(fd_, -1)) != 0 || ::rename(path_.c_str(), archive.c_str()) != 0) return false;
    path_.clear();
    discard();
    return true;
  }
  void discard() {
    if (!path_.empty()) ::unlink(path_.c_str());
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (lock_fd_ >= 0) ::close(std::exchange(lock_fd_, -1));
    path_.clear();
    buffer_.clear();
    base_ = pos_ = 0;
  }

 private:
  bool flush() {
    if (!buffer_.empty() && !pwrite_all(fd_, buffer_.data(), buffer_.size(), base_)) return false;
    base_ += pos_;
    buffer_.clear();
    pos_ = 0;
    return true;
  }

  fs::path path_;
  int fd_ = -1;
  int lock_fd_ = -1;
  std::string buffer_;
  std::uint64_t base_ = 0;
  std::size_t pos_ = 0;
};

// The source's state; freeing the source closes the archive and removes a
// temporary file not committed.
struct ArchiveSource {
  ~ArchiveSource() {
    if (read_fd >= 0) ::close(read_fd);
  }
  fs::path archive;
  int read_fd = -1;
  std::uint64_t read_size = 0;
  std::uint64_t read_pos = 0;
  TempArchive temp;
  zip_error_t error;
};

zip_int64_t fail(ArchiveSource& s, int zip_code) {
  zip_error_set(&s.error, zip_code, errno);
  return -1;
}

zip_int64_t stat_archive(ArchiveSource& s, void* data, zip_uint64_t length) {
  zip_stat_t* zst = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &s.error);
  if (zst == nullptr) return -1;
  struct stat st;
  // A missing archive is ZIP_ER_READ with ENOENT, which libzip takes for "create".
  if (::stat(s.archive.c_str(), &st) != 0) return fail(s, ZIP_ER_READ);
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return fail(s, ZIP_ER_OPEN);
  }
  zip_stat_init(zst);
  zst->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
  zst->size = static_cast<zip_uint64_t>(st.st_size);
  zst->mtime = st.st_mtime;
  return sizeof(zip_stat_t);
}

zip_int64_t open_archive(ArchiveSource& s) {
  s.read_fd = ::open(s.archive.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (s.read_fd < 0 || ::fstat(s.read_fd, &st) != 0) return fail(s, ZIP_ER_OPEN);
  s.read_size = static_cast<std::uint64_t>(st.st_size);
  s.read_pos = 0;
  return 0;
}

zip_int64_t read_archive(ArchiveSource& s, void* data, zip_uint64_t length) {
  ssize_t got;
  do {
    got = ::pread(s.read_fd, data, length, static_cast<off_t>(s.read_pos));
  } while (got < 0 && errno == EINTR);
  if (got < 0) return fail(s, ZIP_ER_READ);
  s.read_pos += static_cast<std::uint64_t>(got);
  return got;
}

zip_int64_t seek_archive(ArchiveSource& s, void* data, zip_uint64_t length) {
  const zip_int64_t at = zip_source_seek_compute_offset(s.read_pos, s.read_size, data, length, &s.error);
  if (at < 0) return -1;
  s.read_pos = static_cast<std::uint64_t>(at);
  return 0;
}

zip_int64_t seek_temp(ArchiveSource& s, void* data, zip_uint64_t length) {
  auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &s.error);
  if (args == nullptr) return -1;
  return s.temp.seek(args->offset, args->whence) ? 0 : fail(s, ZIP_ER_SEEK);
}

zip_int64_t source_callback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  ArchiveSource& s = *static_cast<ArchiveSource*>(userdata);
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(
          ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
          ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
          ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_REMOVE, -1);
    case ZIP_SOURCE_STAT:
      return stat_archive(s, data, length);
    case ZIP_SOURCE_OPEN:
      return open_archive(s);
    case ZIP_SOURCE_READ:
      return read_archive(s, data, length);
    case ZIP_SOURCE_SEEK:
      return seek_archive(s, data, length);
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(s.read_pos);
    case ZIP_SOURCE_CLOSE:
      if (s.read_fd >= 0) ::close(std::exchange(s.read_fd, -1));
      return 0;
    case ZIP_SOURCE_BEGIN_WRITE:
      return s.temp.create(s.archive) ? 0 : fail(s, ZIP_ER_TMPOPEN);
    case ZIP_SOURCE_WRITE:
      return s.temp.write(static_cast<const char*>(data), length) ? static_cast<zip_int64_t>(length)
                                                                 : fail(s, ZIP_ER_WRITE);
    case ZIP_SOURCE_SEEK_WRITE:
      return seek_temp(s, data, length);
    case ZIP_SOURCE_TELL_WRITE:
      return static_cast<zip_int64_t>(s.temp.tell());
    case ZIP_SOURCE_COMMIT_WRITE:
      if (s.temp.commit(s.archive)) return 0;
      fail(s, ZIP_ER_RENAME);
      s.temp.discard();
      return -1;
    case ZIP_SOURCE_ROLLBACK_WRITE:
      s.temp.discard();
      return 0;
    case ZIP_SOURCE_REMOVE:
      return ::unlink(s.archive.c_str()) == 0 || errno == ENOENT ? 0 : fail(s, ZIP_ER_REMOVE);
    default:
      return common_command(&s, data, length, command);
  }
}

}  // namespace

zip_source_t* archive_source(const fs::path& archive, zip_error_t* error) {
  return make_function_source(new ArchiveSource{archive, -1, 0, 0, {}, {}}, source_callback, error);
}

bool is_archive_temp(const fs::path& archive, std::string_view name) {
  return is_temp_name(temp_stem(archive), name);
}

void remove_stale_temps(const fs::path& archive) {
  std::error_code ec;
  for (fs::directory_iterator it(archive.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (!is_archive_temp(archive, path.filename().string())) continue;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    // A living run holds its temporary locked; a dead run's lock went with it.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
    ::close(fd);
  }
}

}  // namespace archiver
