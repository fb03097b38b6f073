#include "dos/late_close.h"

#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "dos/quiet_thread.h"

namespace dos {

namespace {

class LateCloser {
 public:
  ~LateCloser() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  // Waits while kMostWaiting descriptors are still to be closed, so that the
  // program never runs short of descriptors however far the closing lags.
  void add(int fd) {
    bool sleeping = false;
    {
      std::unique_lock lock(mutex_);
      if (workers_.empty()) start_workers();
      if (fds_.size() >= kMostWaiting) {
        wake_.notify_one();
        room_.wait(lock, [this] { return fds_.size() < kMostWaiting; });
      }
      fds_.push_back(fd);
      sleeping = waiting_ > 0;
    }
    if (sleeping) wake_.notify_one();
  }

 private:
  void start_workers() {
    for (int i = 0; i < kWorkers; ++i) workers_.push_back(start_quiet_thread([this] { run(); }));
  }

  // Closes descriptors as they come, and those left when stopping. Having
  // emptied the queue it pauses before it waits, so that while descriptors keep
  // coming they are taken a few at a time without a wake-up for each.
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (fds_.empty() && !stopping_) {
        lock.unlock();
        std::this_thread::sleep_for(kPause);
        lock.lock();
      }
      ++waiting_;
      wake_.wait(lock, [this] { return stopping_ || !fds_.empty(); });
      --waiting_;
      if (fds_.empty()) return;
      while (!fds_.empty()) {
        const int fd = fds_.front();
        fds_.pop_front();
        lock.unlock();
        ::close(fd);
        lock.lock();
        if (fds_.size() < kMostWaiting) room_.notify_all();
      }
    }
  }

  static constexpr std::chrono::milliseconds kPause{1};
  // Far below the usual limit of 1024 open descriptors.
  static constexpr std::size_t kMostWaiting = 64;
  // Enough to overlap the disk's waits of a few files; more gained nothing
  // measurable.
  static constexpr int kWorkers = 4;

  std::mutex mutex_;
  std::condition_variable wake_;  // the workers: descriptors to close, or the end
  std::condition_variable room_;  // the program: room in the queue
  std::deque<int> fds_;
  bool stopping_ = false;
  int waiting_ = 0;  // the workers that wait to be woken
  std::vector<std::thread> workers_;
};

LateCloser& closer() {
  static LateCloser instance;
  return instance;
}

}  // namespace

void close_later(int fd) { closer().add(fd); }

}  // namespace dos
