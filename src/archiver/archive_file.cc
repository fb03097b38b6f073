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

#include "archiver/temp_name.h"

namespace archiver {
namespace {

namespace fs = std::filesystem;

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

}  // namespace

// The temporary file is written through one descriptor and locked through
// another, so that the lock outlives the final close of the written data.
bool TempArchive::create(const fs::path& archive) {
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

bool TempArchive::write(const char* data, std::size_t n) {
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

bool TempArchive::seek(std::int64_t offset, int whence) {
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

// The final close reports a write that failed late; only then the rename, with
// the lock still held.
bool TempArchive::commit(const fs::path& archive) {
  if (!flush()) return false;
  struct stat st;
  if (::stat(archive.c_str(), &st) == 0) ::fchmod(fd_, st.st_mode & 07777);
  if (::close(std::exchange(fd_, -1)) != 0 || ::rename(path_.c_str(), archive.c_str()) != 0) return false;
  path_.clear();
  discard();
  return true;
}

void TempArchive::discard() {
  if (!path_.empty()) ::unlink(path_.c_str());
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (lock_fd_ >= 0) ::close(std::exchange(lock_fd_, -1));
  path_.clear();
  buffer_.clear();
  base_ = pos_ = 0;
}

bool TempArchive::flush() {
  if (!buffer_.empty() && !pwrite_all(fd_, buffer_.data(), buffer_.size(), base_)) return false;
  base_ += pos_;
  buffer_.clear();
  pos_ = 0;
  return true;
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
