// Deflates the files of an archive on several threads, ahead of the writer of
// the archive, which takes their streams one after the other in one pass. The
// files are given up front, with the order in which they will be read (that of
// their entries), which leaves out the files whose entries later files take over.
// Threads look at every file (open and fstat), in the list's order, and deflate
// the files read in the order they are read, each file in blocks of kBlock input
// bytes (block_deflate.h) that different threads deflate at once, so that one
// large file keeps every thread busy as well as many small ones do. read()
// hands over a file's deflated stream, block by block, with its CRC and size;
// each block is freed once handed over, and as the files are read in the order
// deflated, what is deflated ahead is always read in the end. Files of one
// block are deflated in steps of up to kSmallStep input bytes, many files a
// step.
//
// Memory stays bounded whatever the number and the size of the files: deflated
// blocks not yet read stay within kBudgetPerThread bytes for each thread,
// enough that every thread has a step to take while the writer reads, counted as
// the bytes they hold (a block of a 100-byte file holds about 100), and each
// thread keeps at most one deflater and one block's buffers for all its work,
// made when its work first needs them and no larger than that work; what a
// file holds while it is neither deflated nor read is its look and a few
// words. The file looked at is read from one open descriptor, block after
// block, so that the stream, its CRC and its size describe one reading of it; a
// file's size is taken when it is looked at, and only that many bytes are read.
//
// The file list must outlive the pool; its destructor stops the threads.
#pragma once

#include <sys/types.h>
#include <zip.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "archiver/file_list.h"

namespace archiver {

class ParallelDeflate {
 public:
  static constexpr std::size_t kBlock = std::size_t{1} << 17;
  static constexpr std::size_t kSmallStep = kBlock / 8;
  static constexpr std::uint64_t kBudgetPerThread = kBlock / 2;

  // What a thread found when it opened a file: 0 or the DOS error code of the
  // failure (the file missing, unreadable or not a regular file), and the file's
  // permission bits, modification time and size.
  struct Look {
    int error = 0;
    mode_t mode = 0;
    std::time_t mtime = 0;
    std::uint64_t size = 0;
  };

  // Deflates the files of the list at the deflate level on `threads` threads
  // (0: one for each processor the process may run on): those that `order`
  // numbers, in its order. A file left out fails when read.
  ParallelDeflate(int level, const FileList& files, std::vector<std::uint32_t> order, unsigned threads = 0);
  ParallelDeflate(const ParallelDeflate&) = delete;
  ParallelDeflate& operator=(const ParallelDeflate&) = delete;
  ~ParallelDeflate();

  // The look at file number `file`, once a thread took it.
  const Look& look(std::size_t file);

  // A file's stream as read(): the CRC and size of the data it holds, or the
  // ZIP_ER_* code and errno of what ended it (kStopped where `put` did).
  static constexpr int kStopped = -1;
  struct Stream {
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    int error = 0;
    int sys_error = 0;
  };
  // Hands the file's deflated stream to `put`, block by block as the threads
  // deflate it; `put` returns false to stop. Each file is read once (a second
  // read fails with ZIP_ER_INUSE), the files in their order, on one thread.
  Stream read(std::size_t file, const std::function<bool(const char* data, std::size_t size)>& put);

  // One deflated block, for the sources.
  struct Block {
    const char* data = nullptr;
    std::size_t size = 0;
    std::size_t input = 0;  // the bytes of the file it holds
    std::uint32_t crc = 0;  // theirs
    bool end = false;       // no block is left: the stream ended before
    int error = 0;          // the ZIP_ER_* code when the file could not be read
    int sys_error = 0;
  };
  // Frees block number `block` - 1 of the file (it was read) and gives block
  // number `block` once a thread deflated it.
  Block next(std::size_t file, std::size_t block);

 private:
  struct Reading;
  struct Job;
  struct Worker;
  struct Step;
  // One block's input as read, after its dictionary.
  struct Input {
    const unsigned char* data = nullptr;  // in the worker's buffer, after its dictionary
    std::size_t dictionary = 0;
    std::size_t size = 0;
    std::uint32_t crc = 0;
    int error = 0;  // a ZIP_ER_* code once reading the file failed
    int sys_error = 0;
  };

  void work();
  // With the lock held, as the steps below take it.
  bool can_step();
  void wake_one();  // a waiting thread, when there is a step for it
  bool next_step(Step& step);
  void look_at_files(const Step& step, Worker& worker, std::unique_lock<std::mutex>& lock);
  void deflate_files(const Step& step, Worker& worker, std::unique_lock<std::mutex>& lock);
  void deflate_block(Job& job, std::size_t block, Worker& worker, std::unique_lock<std::mutex>& lock);
  // In the block's turn: reads its input into the worker's buffer, its
  // dictionary before it; `reading` is that of a file of several blocks.
  Input read_input(Job& job, Reading* reading, std::size_t block, Worker& worker);
  void deflate_into(Worker& worker, std::size_t job, std::size_t block, const Input& in);
  void publish(Worker& worker, std::unique_lock<std::mutex>& lock);

  const int level_;
  const std::uint64_t budget_;
  std::mutex mutex_;
  std::condition_variable work_changed_;  // for the threads: a step to take
  std::condition_variable turn_changed_;  // for the threads: a block's input was read
  std::condition_variable done_;          // for the reading thread: a look or a block is done
  const FileList& files_;
  const std::vector<std::uint32_t> order_;  // the jobs read, in their order
  std::vector<Job> jobs_;
  std::vector<std::unique_ptr<Reading>> readings_;  // of the files of several blocks
  unsigned idle_ = 0;             // threads waiting for a step
  std::size_t next_look_ = 0;     // the job to look at next
  std::size_t next_ = 0;          // the place in the order and the block to deflate next
  std::size_t next_block_ = 0;
  std::uint64_t held_bytes_ = 0;  // what the deflated blocks not yet read hold
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace archiver
