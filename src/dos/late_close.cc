#include "dos/late_close.h"

#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace dos {

namespace {

class LateCloser {
 public:
  ~LateCloser() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
  }

  void add(int fd) {
    bool was_empty = false;
    {
      std::lock_guard lock(mutex_);
      was_empty = fds_.empty();
      fds_.push_back(fd);
      if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    }
    // The worker waits only for an empty queue to fill.
    if (was_empty) wake_.notify_one();
  }

 private:
  // Closes descriptors as they come, and those left when stopping.
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !fds_.empty(); });
      if (fds_.empty()) return;
      const int fd = fds_.front();
      fds_.pop_front();
      lock.unlock();
      ::close(fd);
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<int> fds_;
  bool stopping_ = false;
  std::thread worker_;
};

LateCloser& closer() {
  static LateCloser instance;
  return instance;
}

}  // namespace

void close_later(int fd) { closer().add(fd); }

}  // namespace dos
