#include "dos/dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "dos/error.h"

namespace dos {

namespace {

// How often a waiting run asks again.
constexpr std::chrono::milliseconds kPoll{50};

// Whether the lock was taken; false while another open description holds it.
bool try_lock(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return false;
    if (errno != EINTR) throw_errno();
  }
  return true;
}

}  // namespace

std::optional<DirLock> DirLock::acquire(const FileSystem& fs, std::string_view dir, std::chrono::milliseconds wait) {
  const std::filesystem::path host = fs.host_path(dir);
  const int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw_errno(false, errno == ENOENT);  // a missing directory is a path not found
  DirLock lock(fd);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!try_lock(fd)) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kPoll, deadline - now));
  }
  return lock;
}

DirLock::DirLock(DirLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DirLock& DirLock::operator=(DirLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DirLock::~DirLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace dos
