// Runs a task for each entry of an archive on several threads, each with a
// libzip handle of its own on the archive (one zip_t cannot be read from two
// threads at once). The entries come in chains: the tasks of one chain run in
// the chain's order on one thread, so that a task may see what the earlier
// tasks of its chain left; different chains run at once. The caller takes each
// task's outcome in whatever order it likes, waiting for it as needed.
//
// The tasks must not touch state shared between threads that the caller does
// not guard (a dos::FileSystem among it). A handle that cannot be opened fails
// every task its thread takes, with what the opening threw.
#pragma once

#include <zip.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "archiver/zip_entries.h"

namespace archiver {

class EntryThreads {
 public:
  using Open = std::function<ZipPtr()>;
  using Task = std::function<void(zip_t* za, std::size_t entry)>;

  // Starts `threads` threads (fewer when there are fewer chains; none for one,
  // when wait() runs each task on the caller's thread) that open their handles
  // with `open` and run `task` for the entries 0 .. chain_of.size() - 1, entry e
  // in chain chain_of[e]; the chains are numbered 0, 1, ... in the order of
  // their first entries and taken in that order.
  EntryThreads(std::vector<std::size_t> chain_of, Open open, Task task, unsigned threads);
  // Stops taking chains and joins the threads.
  ~EntryThreads();
  EntryThreads(const EntryThreads&) = delete;
  EntryThreads& operator=(const EntryThreads&) = delete;

  // Waits until the task of the entry ended: what it threw, or nothing. Without
  // threads, the entries must be waited for in an order that keeps each chain's.
  std::exception_ptr wait(std::size_t entry);

 private:
  // Runs the task of the entry with the handle, or gives what its opening threw.
  std::exception_ptr run(zip_t* za, std::exception_ptr unopened, std::size_t entry);
  void work();
  void finish(std::size_t entry, std::exception_ptr error);

  std::size_t chains() const { return starts_.size(); }
  // The entries chain after chain, each chain's in its order; those of chain c
  // begin at order_[starts_[c]].
  std::vector<std::size_t> order_;
  std::vector<std::size_t> starts_;
  const Open open_;
  const Task task_;
  std::atomic<std::size_t> next_chain_{0};
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable finished_;
  std::vector<bool> done_;               // guarded by mutex_
  std::vector<std::exception_ptr> errors_;  // guarded by mutex_
  std::optional<std::size_t> waited_;       // the entry wait() waits for; guarded by mutex_
  std::vector<std::thread> threads_;  // none: wait() runs the tasks, in its order
  bool own_opened_ = false;           // the handle of wait()'s own tasks
  ZipPtr own_;
  std::exception_ptr own_unopened_;
};

}  // namespace archiver
