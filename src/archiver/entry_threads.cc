#include "archiver/entry_threads.h"

#include <algorithm>
#include <utility>

namespace archiver {

EntryThreads::EntryThreads(std::size_t entries, std::vector<std::vector<std::size_t>> chains, Open open, Task task,
                           unsigned threads)
    : chains_(std::move(chains)), open_(std::move(open)), task_(std::move(task)), done_(entries), errors_(entries) {
  const std::size_t count = std::min<std::size_t>(threads, chains_.size());
  if (count <= 1) return;  // wait() runs each task itself
  threads_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
}

EntryThreads::~EntryThreads() {
  stopping_ = true;
  for (std::thread& t : threads_) t.join();
}

std::exception_ptr EntryThreads::run(zip_t* za, std::exception_ptr unopened, std::size_t entry) {
  if (unopened) return unopened;
  try {
    task_(za, entry);
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

std::exception_ptr EntryThreads::wait(std::size_t entry) {
  if (threads_.empty()) {
    if (!own_opened_) {
      own_opened_ = true;
      try {
        own_ = open_();
      } catch (...) {
        own_unopened_ = std::current_exception();
      }
    }
    return run(own_.get(), own_unopened_, entry);
  }
  std::unique_lock lock(mutex_);
  waited_ = entry;
  finished_.wait(lock, [&] { return done_[entry]; });
  waited_.reset();
  return errors_[entry];
}

void EntryThreads::finish(std::size_t entry, std::exception_ptr error) {
  std::lock_guard lock(mutex_);
  done_[entry] = true;
  errors_[entry] = std::move(error);
  // Only the caller waits, and only for one entry at a time.
  if (waited_ == entry) finished_.notify_one();
}

void EntryThreads::work() {
  ZipPtr za;
  std::exception_ptr unopened;
  try {
    za = open_();
  } catch (...) {
    unopened = std::current_exception();
  }
  while (!stopping_) {
    const std::size_t chain = next_chain_++;
    if (chain >= chains_.size()) return;
    for (const std::size_t entry : chains_[chain]) finish(entry, run(za.get(), unopened, entry));
  }
}

}  // namespace archiver
