/*
 * Groups the entries by chain with a counting sort, then lets each thread claim whole chains from
 * an atomic counter, so that no chain is split between threads. Outcomes go into done_ and errors_
 * under mutex_, where wait() collects them. With one thread or one chain no thread is started, and
 * wait() runs the task itself on a handle opened at its first call.
 */
#include "archiver/entry_threads.h"

#include <algorithm>
#include <utility>

namespace archiver {

EntryThreads::EntryThreads(std::vector<std::size_t> chain_of, Open open, Task task, unsigned threads)
    : order_(chain_of.size()),
      open_(std::move(open)),
      task_(std::move(task)),
      done_(chain_of.size()),
      errors_(chain_of.size()) {
  // Counts each chain's entries, then places each entry after those of the
  // chains before its own and the earlier ones of its chain.
  if (!chain_of.empty()) starts_.resize(*std::max_element(chain_of.begin(), chain_of.end()) + 1);
  for (const std::size_t chain : chain_of) ++starts_[chain];
  std::size_t begin = 0;
  // Turns counts into start positions: counts 2, 1, 3 become 0, 2, 3, as the exchange stores the
  // running sum and returns the count it replaces.
  for (std::size_t& start : starts_) begin += std::exchange(start, begin);
  std::vector<std::size_t> placed = starts_;
  for (std::size_t e = 0; e < chain_of.size(); ++e) order_[placed[chain_of[e]]++] = e;
  const std::size_t count = std::min<std::size_t>(threads, chains());
  if (count <= 1) return;  // wait() runs each task itself
  threads_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
}

EntryThreads::~EntryThreads() {
  // The threads look at this only between chains, so the joins last until the chains already begun
  // have run to their end.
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
  // Set under the same lock as the check of done_, so finish() either marks the entry before the
  // check or sees waited_ and notifies.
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
    if (chain >= chains()) return;
    const std::size_t end = chain + 1 < chains() ? starts_[chain + 1] : order_.size();
    for (std::size_t at = starts_[chain]; at < end; ++at) finish(order_[at], run(za.get(), unopened, order_[at]));
  }
}

}  // namespace archiver
