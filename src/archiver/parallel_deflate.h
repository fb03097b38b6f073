// Deflates the files of an archive on several threads at once. Each file added
// gets a libzip source that hands libzip the file already deflated (raw deflate
// at the given level, with its CRC and sizes), which libzip then writes as it is;
// libzip still writes the archive itself, in one pass and in its own order.
// Threads deflate the files in the order they were added, ahead of libzip, while
// the deflated data not yet written stays within a memory budget; a file that
// libzip asks for before any thread took it is deflated on libzip's own thread.
// The pool must outlive every source it made (and so the archive that holds
// them); its destructor stops the threads.
#pragma once

#include <zip.h>

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace archiver {

class ParallelDeflate {
 public:
  static constexpr std::size_t kBlock = 1 << 16;

  explicit ParallelDeflate(int level);
  ParallelDeflate(const ParallelDeflate&) = delete;
  ParallelDeflate& operator=(const ParallelDeflate&) = delete;
  ~ParallelDeflate();

  // A source for the regular host file, or nullptr with `error` set when the
  // file cannot be looked at, and nullptr with no error for a file too large to
  // hold deflated in memory (the caller adds it the ordinary way).
  zip_source_t* add(const std::filesystem::path& host, zip_error_t* error);

  // One file to deflate; for the sources.
  struct Job {
    enum class State { Waiting, Running, Done };
    std::string host;  // kept as text: a path object costs far more memory
    std::time_t mtime = 0;
    State state = State::Waiting;
    // The deflated bytes, in blocks of kBlock, until libzip has read them.
    std::vector<std::unique_ptr<char[]>> blocks;
    std::uint64_t compressed_size = 0;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    int error = 0;  // a ZIP_ER_* code when the file could not be read
    bool released = false;  // the data was read to its end and freed
  };
  // The job deflated, by a thread or now on the caller's; its sizes and CRC stay
  // after its data was released.
  Job& finished(Job& job);
  // The same with its data, deflated again if it was released.
  Job& readable(Job& job);
  // libzip read the job's data to its end: its memory goes back to the budget.
  void release(Job& job);

 private:
  void work();
  Job* next_job();  // with the lock held: the next waiting job within the budget
  void run(Job& job, std::unique_lock<std::mutex>& lock);

  const int level_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  std::size_t next_ = 0;          // no job before this one is waiting
  std::uint64_t held_bytes_ = 0;  // what the jobs taken and not released hold
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace archiver
