// An exclusive lock on a DOS directory, for the programs that change what it
// holds: while one holds it, another that asks waits, and gives up after a while.
// The lock is flock(2) on the directory itself, so no lock file appears in the
// user's folder, and the system drops it when its holder ends, by kill -9 too.
// Programs started meanwhile do not inherit it.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "dos/filesystem.h"

namespace dos {

// How long a second run waits for the lock.
constexpr std::chrono::milliseconds kLockWait{5000};

class DirLock {
 public:
  // Takes the lock on the DOS directory `dir`, waiting up to `wait` while another
  // process holds it; nothing when it is still held after that. Throws dos::Error
  // when the directory cannot be opened.
  static std::optional<DirLock> acquire(const FileSystem& fs, std::string_view dir, std::chrono::milliseconds wait);

  DirLock(DirLock&& other) noexcept;
  DirLock& operator=(DirLock&& other) noexcept;
  DirLock(const DirLock&) = delete;
  DirLock& operator=(const DirLock&) = delete;
  ~DirLock();  // releases the lock

 private:
  explicit DirLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace dos
