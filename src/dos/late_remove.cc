#include "dos/late_remove.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dos/quiet_thread.h"

namespace dos {

namespace {

constexpr std::size_t kThreads = 4;
// The names taken from the folder at a time, so that the memory the removal
// holds does not grow with the folder.
constexpr std::size_t kBatch = 1024;

// Removes the entries `names` of the folder `fd`. unlinkat without AT_REMOVEDIR
// refuses a folder whatever d_type said. Removing a file's last name frees its
// blocks, which can wait for the disk (a discard): a few threads let those waits
// overlap.
void unlink_all(int fd, const std::vector<std::string>& names) {
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t i = t; i < names.size(); i += kThreads) ::unlinkat(fd, names[i].c_str(), 0);
    });
  }
  for (std::thread& thread : threads) thread.join();
}

// Removes the entries of the open folder `dir`, batch by batch, as its reading
// gives them.
void unlink_entries(DIR* dir) {
  std::vector<std::string> names;
  for (bool more = true; more;) {
    names.clear();
    while (names.size() < kBatch) {
      const dirent* e = ::readdir(dir);
      if (!e) {
        more = false;
        break;
      }
      const std::string_view name = e->d_name;
      if (e->d_type != DT_DIR && name != "." && name != "..") names.emplace_back(name);
    }
    unlink_all(::dirfd(dir), names);
  }
}

// The folder's own entries are removed through a descriptor of the folder, so a
// link put in place of the folder's path is never followed into. A reading of a
// folder whose entries are removed meanwhile may pass over some that remain: a
// folder not empty after the first pass gets a second.
void remove_now(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  unlink_entries(dir);
  if (::rmdir(folder.c_str()) != 0 && errno == ENOTEMPTY) {
    ::rewinddir(dir);
    unlink_entries(dir);
    ::rmdir(folder.c_str());
  }
  ::closedir(dir);
}

class LateRemover {
 public:
  ~LateRemover() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

  void add(const std::filesystem::path& folder) {
    {
      std::lock_guard lock(mutex_);
      if (!worker_.joinable()) worker_ = start_quiet_thread([this] { run(); });
      // A folder still waiting is not taken twice.
      if (std::find(folders_.begin(), folders_.end(), folder) == folders_.end()) folders_.push_back(folder);
    }
    wake_.notify_all();
  }

  void wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return folders_.empty() && current_.empty(); });
  }

  void wait(const std::filesystem::path& folder) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] {
      return current_ != folder && std::find(folders_.begin(), folders_.end(), folder) == folders_.end();
    });
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !folders_.empty(); });
      if (folders_.empty()) return;
      current_ = std::move(folders_.front());
      folders_.pop_front();
      lock.unlock();
      remove_now(current_);
      lock.lock();
      current_.clear();
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;  // the worker: folders to remove, or the end
  std::condition_variable done_;  // the program: a folder dealt with
  std::deque<std::filesystem::path> folders_;
  std::filesystem::path current_;  // the folder being removed, empty for none
  bool stopping_ = false;
  std::thread worker_;
};

LateRemover& remover() {
  static LateRemover instance;
  return instance;
}

}  // namespace

void remove_folder_later(const std::filesystem::path& folder) { remover().add(folder); }

void wait_for_removals() { remover().wait(); }

void wait_for_removal(const std::filesystem::path& folder) { remover().wait(folder); }

}  // namespace dos
