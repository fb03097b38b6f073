#include "archiver/parallel_deflate.h"

#include "archiver/function_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace archiver {

namespace {

// Deflated data that libzip has not read yet stays under this many bytes (one
// file always fits), a file being deflated counted as its first buffer; with at
// most one file of at most kLargestFile per thread being deflated, that bounds
// the memory. Larger files are left to libzip.
constexpr std::uint64_t kBudget = 3 << 18;
constexpr std::uint64_t kLargestFile = 1 << 20;
constexpr unsigned kMostThreads = 3;
constexpr std::uint64_t kRunning = 2 * ParallelDeflate::kBlock;

// Deflates the file into job.blocks with its CRC and size; sets job.error when
// the file cannot be read. Blocks of a fixed size keep the memory at what the
// deflated data needs, without the copies a growing buffer makes.
void deflate_file(ParallelDeflate::Job& job, int level) {
  constexpr std::size_t kBlock = ParallelDeflate::kBlock;
  const int fd = ::open(job.host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    job.error = ZIP_ER_OPEN;
    return;
  }
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    ::close(fd);
    job.error = ZIP_ER_MEMORY;
    return;
  }
  std::vector<unsigned char> in(kBlock);
  uLong crc = crc32(0, Z_NULL, 0);
  std::uint64_t size = 0;
  int flush = Z_NO_FLUSH;
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    if (flush == Z_NO_FLUSH && zs.avail_in == 0) {
      const ssize_t got = ::read(fd, in.data(), in.size());
      if (got < 0) {
        job.error = ZIP_ER_READ;
        break;
      }
      if (got == 0) flush = Z_FINISH;
      crc = crc32(crc, in.data(), static_cast<uInt>(got));
      size += static_cast<std::uint64_t>(got);
      zs.next_in = in.data();
      zs.avail_in = static_cast<uInt>(got);
    }
    if (zs.total_out == job.blocks.size() * kBlock) job.blocks.emplace_back(new char[kBlock]);
    const std::size_t used = zs.total_out % kBlock;
    zs.next_out = reinterpret_cast<Bytef*>(job.blocks.back().get() + used);
    zs.avail_out = static_cast<uInt>(kBlock - used);
    result = deflate(&zs, flush);
  }
  job.compressed_size = zs.total_out;
  deflateEnd(&zs);
  ::close(fd);
  job.size = size;
  job.crc = static_cast<std::uint32_t>(crc);
}

// The libzip source of one job.
struct Source {
  ParallelDeflate* pool;
  ParallelDeflate::Job* job;
  std::uint64_t read = 0;
  zip_error_t error;
};

zip_int64_t source_callback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  Source& s = *static_cast<Source*>(userdata);
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    case ZIP_SOURCE_STAT: {
      const ParallelDeflate::Job& job = s.pool->finished(*s.job);
      if (job.error != 0) {
        zip_error_set(&s.error, job.error, 0);
        return -1;
      }
      zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &s.error);
      if (st == nullptr) return -1;
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME;
      st->size = job.size;
      st->comp_size = job.compressed_size;
      st->comp_method = ZIP_CM_DEFLATE;
      st->crc = job.crc;
      st->mtime = job.mtime;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
      if (s.pool->readable(*s.job).error != 0) {
        zip_error_set(&s.error, s.job->error, 0);
        return -1;
      }
      s.read = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      // Up to the end of the block the next byte lies in; libzip asks again.
      constexpr std::size_t kBlock = ParallelDeflate::kBlock;
      const std::uint64_t left = s.job->compressed_size - s.read;
      const std::uint64_t n = std::min<std::uint64_t>({length, left, kBlock - s.read % kBlock});
      if (n > 0) std::memcpy(data, s.job->blocks[s.read / kBlock].get() + s.read % kBlock, n);
      s.read += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      if (s.read == s.job->compressed_size) s.pool->release(*s.job);
      return 0;
    default:
      return common_command(&s, data, length, command);
  }
}

}  // namespace

ParallelDeflate::ParallelDeflate(int level) : level_(level) {
  const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
  for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
}

ParallelDeflate::~ParallelDeflate() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) t.join();
}

zip_source_t* ParallelDeflate::add(const std::filesystem::path& host, zip_error_t* error) {
  struct stat st;
  if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    zip_error_set(error, ZIP_ER_OPEN, errno);
    return nullptr;
  }
  if (static_cast<std::uint64_t>(st.st_size) > kLargestFile) return nullptr;
  Job* job;
  {
    std::lock_guard lock(mutex_);
    job = &jobs_.emplace_back();
    job->host = host.string();
    job->mtime = st.st_mtime;
  }
  changed_.notify_one();
  return make_function_source(new Source{this, job, 0, {}}, source_callback, error);
}

ParallelDeflate::Job& ParallelDeflate::finished(Job& job) {
  std::unique_lock lock(mutex_);
  if (job.state == Job::State::Waiting) run(job, lock);
  changed_.wait(lock, [&] { return job.state == Job::State::Done; });
  return job;
}

ParallelDeflate::Job& ParallelDeflate::readable(Job& job) {
  {
    std::lock_guard lock(mutex_);
    if (job.released) {
      // To be read once more after its data was freed: deflated again.
      job.released = false;
      job.state = Job::State::Waiting;
      job.compressed_size = 0;
    }
  }
  return finished(job);
}

void ParallelDeflate::release(Job& job) {
  {
    std::lock_guard lock(mutex_);
    if (job.released) return;
    job.released = true;
    job.blocks.clear();
    job.blocks.shrink_to_fit();
    held_bytes_ -= job.compressed_size;
  }
  changed_.notify_all();
}

void ParallelDeflate::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    Job* job = nullptr;
    changed_.wait(lock, [&] { return stopping_ || (job = next_job()) != nullptr; });
    if (stopping_) return;
    run(*job, lock);
  }
}

ParallelDeflate::Job* ParallelDeflate::next_job() {
  while (next_ < jobs_.size() && jobs_[next_].state != Job::State::Waiting) ++next_;
  if (next_ == jobs_.size()) return nullptr;
  Job& job = jobs_[next_];
  return held_bytes_ == 0 || held_bytes_ + kRunning <= kBudget ? &job : nullptr;
}

void ParallelDeflate::run(Job& job, std::unique_lock<std::mutex>& lock) {
  job.state = Job::State::Running;
  held_bytes_ += kRunning;
  lock.unlock();
  deflate_file(job, level_);
  lock.lock();
  held_bytes_ = held_bytes_ - kRunning + job.compressed_size;
  job.state = Job::State::Done;
  changed_.notify_all();
}

}  // namespace archiver
