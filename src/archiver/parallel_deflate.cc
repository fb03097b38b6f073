#include "archiver/parallel_deflate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>

#include "archiver/block_deflate.h"
#include "archiver/processors.h"
#include "dos/error.h"

namespace archiver {

namespace {

constexpr std::size_t kDictionary = BlockDeflater::kDictionary;
// What the heap adds to each deflated block it holds, counted in the budget.
constexpr std::uint64_t kHeapOverhead = 32;

unsigned thread_count(unsigned threads) { return threads != 0 ? threads : processors(); }

// Opens the file for reading, non-blocking so that a fifo cannot hang the open
// (reading a regular file does not heed the flag), or -1 with errno set.
int open_file(const char* host) {
  int fd;
  do {
    fd = ::open(host, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens the file, as reading it will, and looks at it.
ParallelDeflate::Look look_at(const char* host) {
  ParallelDeflate::Look look;
  const int fd = open_file(host);
  if (fd < 0) {
    look.error = dos::map_path_errno(host);
    return look;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    look.error = dos::map_errno(errno);
  } else if (!S_ISREG(st.st_mode)) {
    look.error = S_ISDIR(st.st_mode) ? dos::kPathFileAccessError : dos::kFileNotFound;
  } else {
    look.mode = st.st_mode;
    look.mtime = st.st_mtime;
    look.size = static_cast<std::uint64_t>(st.st_size);
  }
  ::close(fd);
  return look;
}

// Reads up to `want` bytes, fewer only at the end of the file; -1 on failure.
std::int64_t read_fully(int fd, unsigned char* data, std::size_t want) {
  std::size_t got = 0;
  while (got < want) {
    const ssize_t n = ::read(fd, data + got, want - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(got);
}

}  // namespace

// One file: its look and its first block. A large file's reading is kept
// apart while it lasts.
struct ParallelDeflate::Job {
  struct Deflated {
    // In the memory of its step's blocks, which starts at the step's last block
    // and is freed with it (`owns`).
    char* data = nullptr;
    std::uint32_t size = 0;
    std::uint32_t input = 0;
    std::uint32_t crc = 0;
    bool done = false;
    bool owns = false;
    // The ZIP_ER_* code and the errno once reading the file failed (both fit a
    // byte: they keep the block small).
    std::uint8_t error = 0;
    std::uint8_t sys_error = 0;
  };

  // Once looked: one for each kBlock of its size, at least one; none for an
  // error or for a file not read.
  std::size_t blocks() const {
    if (!read || look.error != 0) return 0;
    return look.size <= kBlock ? 1 : static_cast<std::size_t>((look.size + kBlock - 1) / kBlock);
  }
  // With the pool's lock held.
  Deflated& block(std::size_t k);
  std::size_t file() const { return static_cast<std::size_t>(this - pool->jobs_.data()); }

  Look look;
  Deflated first;
  ParallelDeflate* pool = nullptr;  // whose readings_ hold the blocks after the first
  std::uint32_t reading = 0;        // in readings_, for a file of more than one block
  bool read = false;                // in the order: the writer reads it
  bool looked = false;
  bool taken = false;               // its stream is being read, or was
};

// A large file's reading, shared by the threads of its blocks: each reads in
// its block's turn, after the block before it.
struct ParallelDeflate::Reading {
  Reading() = default;
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;
  ~Reading() {
    if (fd >= 0) ::close(fd);
  }
  std::vector<Job::Deflated> rest;  // the blocks after the first
  int fd = -1;
  std::size_t read_blocks = 0;            // the blocks whose input was read: the next one's turn
  std::unique_ptr<unsigned char[]> tail;  // the last input read: the next block's dictionary
  std::size_t tail_size = 0;
  int error = 0;  // a ZIP_ER_* code once reading failed
  int sys_error = 0;
};

ParallelDeflate::Job::Deflated& ParallelDeflate::Job::block(std::size_t k) {
  return k == 0 ? first : pool->readings_[reading]->rest[k - 1];
}

// A thread's memory for its work, made as the work needs it: a thread that
// only looks at files holds no deflater, and one that deflates only small files
// holds no more input than the largest of them.
struct ParallelDeflate::Worker {
  explicit Worker(int deflate_level) : level(deflate_level) {}
  // One block deflated into `out`, from its offset on.
  struct Made {
    std::size_t job;
    std::size_t block;
    std::size_t offset;
    std::uint32_t size;
    Input input;
  };
  // Room for `size` bytes of input after `dictionary` bytes.
  unsigned char* input_room(std::size_t dictionary, std::size_t size) {
    if (input.size() < dictionary + size) input.resize(dictionary + size);
    return input.data() + dictionary;
  }
  // A deflater for a block spanning `reach` bytes, made again larger when the
  // one held is too small for it.
  BlockDeflater& deflater(std::size_t reach) {
    if (!made_deflater || !made_deflater->fits(reach)) made_deflater.emplace(level, reach);
    return *made_deflater;
  }

  int level;
  std::optional<BlockDeflater> made_deflater;
  std::vector<unsigned char> input;  // a block's dictionary, then its input
  std::string path;                  // the host path of the file being opened
  std::vector<unsigned char> out;    // the blocks of one step, deflated
  std::vector<Made> made;
};

struct ParallelDeflate::Step {
  bool look = false;      // else deflate
  std::size_t first = 0;  // the first job to look at, or the first place in the order to deflate
  std::size_t count = 1;  // the jobs from it to look at, or to deflate whole (each of one block)
  std::size_t block = 0;  // else the block of the one job to deflate
};

ParallelDeflate::ParallelDeflate(int level, const FileList& files, std::vector<std::uint32_t> order, unsigned threads)
    : level_(level),
      budget_(kBudgetPerThread * thread_count(threads)),
      files_(files),
      order_(std::move(order)),
      jobs_(files.size()) {
  for (Job& job : jobs_) job.pool = this;
  for (const std::uint32_t file : order_) jobs_[file].read = true;
  for (unsigned i = 0, count = thread_count(threads); i < count; ++i) threads_.emplace_back([this] { work(); });
}

ParallelDeflate::~ParallelDeflate() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_changed_.notify_all();
  turn_changed_.notify_all();
  for (std::thread& t : threads_) t.join();
  // The blocks not read.
  for (Job& job : jobs_) {
    for (std::size_t k = 0; k < job.blocks(); ++k) {
      if (job.block(k).owns) delete[] job.block(k).data;
    }
  }
}

const ParallelDeflate::Look& ParallelDeflate::look(std::size_t file) {
  Job& job = jobs_[file];
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return job.looked; });
  return job.look;
}

ParallelDeflate::Stream ParallelDeflate::read(std::size_t file,
                                              const std::function<bool(const char* data, std::size_t size)>& put) {
  // The blocks are freed as they are read: the stream can be read once.
  if (std::exchange(jobs_[file].taken, true)) return {.error = ZIP_ER_INUSE};
  Stream stream;
  for (std::size_t k = 0;; ++k) {
    const Block b = next(file, k);
    if (b.end) return stream;
    if (b.error != 0) return {.error = b.error, .sys_error = b.sys_error};
    if (!put(b.data, b.size)) return {.error = kStopped};
    stream.crc = static_cast<std::uint32_t>(crc32_combine(stream.crc, b.crc, static_cast<z_off_t>(b.input)));
    stream.size += b.input;
  }
}

ParallelDeflate::Block ParallelDeflate::next(std::size_t file, std::size_t block) {
  Job& job = jobs_[file];
  std::unique_ptr<char[]> freed;  // once the lock is let go
  std::unique_lock lock(mutex_);
  if (block > 0) {
    Job::Deflated& read = job.block(block - 1);
    held_bytes_ -= read.size + kHeapOverhead;
    if (read.owns) freed.reset(std::exchange(read.data, nullptr));
    read.owns = false;
    // Down to half the budget, a waiting thread may deflate again, and wakes
    // the others as it takes its step: woken each time the budget has room for
    // one more step, the threads would cost this thread a wake every few files.
    const std::uint64_t low = budget_ / 2;
    if (held_bytes_ < low && held_bytes_ + read.size + kHeapOverhead >= low) wake_one();
  }
  if (!job.read) return {.error = ZIP_ER_INVAL};
  if (block >= job.blocks()) return {.end = true};
  done_.wait(lock, [&] { return job.block(block).done; });
  const Job::Deflated& b = job.block(block);
  return {b.data, b.size, b.input, b.crc, false, b.error, b.sys_error};
}

void ParallelDeflate::work() {
  Worker worker(level_);
  std::unique_lock lock(mutex_);
  for (;;) {
    Step step;
    ++idle_;
    work_changed_.wait(lock, [&] { return stopping_ || next_step(step); });
    --idle_;
    if (stopping_) return;
    // A look done or the budget freed can make several steps, for one thread
    // after the other.
    wake_one();
    if (step.look) {
      look_at_files(step, worker, lock);
    } else if (step.count == 1 && jobs_[order_[step.first]].blocks() > 1) {
      deflate_block(jobs_[order_[step.first]], step.block, worker, lock);
    } else {
      deflate_files(step, worker, lock);
    }
  }
}

// Looks come first, in order: they cost no memory and little time, and the writer's
// thread needs each file's look when it adds the file. Deflating follows, in
// order and within the budget: one block of a large file, or small files up to
// kSmallStep bytes of input, so that the lock is taken once for many of them.
bool ParallelDeflate::can_step() {
  if (next_look_ < jobs_.size()) return true;
  while (next_ < order_.size() && jobs_[order_[next_]].looked && next_block_ >= jobs_[order_[next_]].blocks()) {
    ++next_;
    next_block_ = 0;
  }
  return next_ < order_.size() && held_bytes_ < budget_ && jobs_[order_[next_]].looked;
}

void ParallelDeflate::wake_one() {
  if (idle_ > 0 && can_step()) work_changed_.notify_one();
}

bool ParallelDeflate::next_step(Step& step) {
  constexpr std::size_t kMostFiles = 64;
  if (!can_step()) return false;
  if (next_look_ < jobs_.size()) {
    step = {true, next_look_, std::min(kMostFiles, jobs_.size() - next_look_), 0};
    next_look_ += step.count;
    return true;
  }
  if (jobs_[order_[next_]].blocks() > 1) {
    step = {false, next_, 1, next_block_++};
    return true;
  }
  std::size_t end = next_;
  std::uint64_t input = 0;
  for (; end < order_.size() && end - next_ < kMostFiles; ++end) {
    const Job& job = jobs_[order_[end]];
    if (!job.looked || job.blocks() > 1 || (end > next_ && input + job.look.size > kSmallStep)) break;
    if (job.blocks() == 1) input += job.look.size;
  }
  step = {false, next_, end - next_, 0};
  next_ = end;
  next_block_ = 0;
  return true;
}

// The looks open each file and close it again: it is opened once more when its
// turn to be deflated comes, so that no more files are open than are read.
void ParallelDeflate::look_at_files(const Step& step, Worker& worker, std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  std::vector<Look> looks(step.count);
  std::vector<std::unique_ptr<Reading>> readings(step.count);
  for (std::size_t i = 0; i < step.count; ++i) {
    files_.host_path(step.first + i, worker.path);
    looks[i] = look_at(worker.path.c_str());
    if (looks[i].error == 0 && jobs_[step.first + i].read && looks[i].size > kBlock) {
      readings[i] = std::make_unique<Reading>();
      readings[i]->rest.resize((looks[i].size - 1) / kBlock);
    }
  }
  lock.lock();
  for (std::size_t i = 0; i < step.count; ++i) {
    Job& job = jobs_[step.first + i];
    job.look = looks[i];
    if (readings[i]) {
      job.reading = static_cast<std::uint32_t>(readings_.size());
      readings_.push_back(std::move(readings[i]));
    }
    job.looked = true;
  }
  done_.notify_one();
  wake_one();
}

ParallelDeflate::Input ParallelDeflate::read_input(Job& job, Reading* reading, std::size_t block, Worker& worker) {
  Reading alone;  // a file of one block is read at once
  Reading& r = reading != nullptr ? *reading : alone;
  const bool last = block + 1 == job.blocks();
  const std::size_t want = last ? job.look.size - block * kBlock : kBlock;
  unsigned char* const data = worker.input_room(reading != nullptr ? kDictionary : 0, want);
  Input in;
  in.data = data;
  if (block == 0) {
    files_.host_path(job.file(), worker.path);
    if ((r.fd = open_file(worker.path.c_str())) < 0) {
      r.error = ZIP_ER_OPEN;
      r.sys_error = errno;
    }
  }
  if (r.error == 0) {
    in.dictionary = r.tail_size;
    if (in.dictionary > 0) std::memcpy(data - in.dictionary, r.tail.get(), in.dictionary);
    const std::int64_t n = read_fully(r.fd, data, want);
    if (n < 0) {
      r.error = ZIP_ER_READ;
      r.sys_error = errno;
    } else {
      in.size = static_cast<std::size_t>(n);
    }
  }
  if (last || r.error != 0) {
    if (r.fd >= 0) ::close(std::exchange(r.fd, -1));
    r.tail.reset();
    r.tail_size = 0;
  } else {
    if (!r.tail) r.tail.reset(new unsigned char[kDictionary]);
    r.tail_size = std::min(kDictionary, in.dictionary + in.size);
    std::memcpy(r.tail.get(), data + in.size - r.tail_size, r.tail_size);
  }
  in.error = r.error;
  in.sys_error = r.sys_error;
  return in;
}

void ParallelDeflate::deflate_into(Worker& worker, std::size_t job, std::size_t block, const Input& in) {
  const unsigned char* data = in.data;
  const std::size_t offset = worker.out.size();
  const std::size_t size = worker.deflater(in.dictionary + in.size).deflate({data - in.dictionary, in.dictionary}, {data, in.size},
                                                   block + 1 == jobs_[job].blocks(), worker.out);
  Input input = in;
  input.crc = static_cast<std::uint32_t>(crc32(0, data, static_cast<uInt>(in.size)));
  worker.made.push_back({job, block, offset, static_cast<std::uint32_t>(size), input});
}

// The deflated blocks of the step go to their jobs in one piece of memory, freed
// with the last of them, which is read last: that block comes first in it.
void ParallelDeflate::publish(Worker& worker, std::unique_lock<std::mutex>& lock) {
  const Worker::Made& last = worker.made.back();
  char* const piece = new char[worker.out.size()];
  std::memcpy(piece, worker.out.data() + last.offset, last.size);
  std::memcpy(piece + last.size, worker.out.data(), last.offset);
  lock.lock();
  for (const Worker::Made& m : worker.made) {
    Job::Deflated& d = jobs_[m.job].block(m.block);
    d.data = &m == &last ? piece : piece + last.size + m.offset;
    d.size = m.size;
    d.input = static_cast<std::uint32_t>(m.input.size);
    d.crc = m.input.crc;
    d.error = static_cast<std::uint8_t>(m.input.error);
    d.sys_error = static_cast<std::uint8_t>(m.input.sys_error);
    d.done = true;
    held_bytes_ += m.size + kHeapOverhead;
  }
  jobs_[last.job].block(last.block).owns = true;
  worker.out.clear();
  worker.made.clear();
  done_.notify_one();
}

void ParallelDeflate::deflate_files(const Step& step, Worker& worker, std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  for (std::size_t place = step.first; place < step.first + step.count; ++place) {
    const std::size_t job = order_[place];
    if (jobs_[job].blocks() == 1) deflate_into(worker, job, 0, read_input(jobs_[job], nullptr, 0, worker));
  }
  publish(worker, lock);
}

void ParallelDeflate::deflate_block(Job& job, std::size_t block, Worker& worker, std::unique_lock<std::mutex>& lock) {
  Reading& reading = *readings_[job.reading];
  turn_changed_.wait(lock, [&] { return stopping_ || reading.read_blocks == block; });
  if (stopping_) return;
  lock.unlock();
  const Input in = read_input(job, &reading, block, worker);
  if (block + 1 < job.blocks()) {
    lock.lock();
    ++reading.read_blocks;
    lock.unlock();
    turn_changed_.notify_all();
  }
  deflate_into(worker, job.file(), block, in);
  publish(worker, lock);
}

}  // namespace archiver
