/*
 * Wraps a host descriptor in an owning object and splits or joins text lines through a buffer
 * above it. Opening resolves the DOS path in the FileSystem, asks its fault hook and then calls
 * open; reads and writes ask the hook again before they touch the descriptor. A descriptor of -1
 * means closed or moved from. A File points to its FileSystem, and the line classes refer to their
 * File, so the object referred to must outlive its user.
 */
#include "dos/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "dos/error.h"

namespace dos {
namespace {

void check_fault(const FileSystem& fs, Op op, const std::filesystem::path& host) {
  if (auto code = fs.fault(op, host)) throw Error(*code);
}

// The hook is asked before open, so a faulted create leaves the host file as it was, not
// truncated.
int open_host(const FileSystem& fs, Op op, const std::filesystem::path& host, int flags) {
  check_fault(fs, op, host);
  int fd;
  do {
    fd = ::open(host.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw_path_errno(host);
  return fd;
}

}  // namespace

File::File(const FileSystem& fs, int fd, std::filesystem::path host) : fs_(&fs), fd_(fd), host_(std::move(host)) {}

File File::open_read(const FileSystem& fs, std::string_view path, FileAttributes* attributes) {
  const auto host = fs.host_path(path);
  // Non-blocking, so that a fifo cannot hang the open. Only regular files are
  // read, and reading them does not heed the flag.
  File file(fs, open_host(fs, Op::Open, host, O_RDONLY | O_NONBLOCK), host);
  struct stat st;
  // The descriptor already belongs to file, so a throw from here on closes it. The type is checked
  // only now because a folder or a fifo can be opened for reading too: a folder gives 75, a fifo
  // 53.
  if (::fstat(file.fd_, &st) != 0) throw_errno();
  if (!S_ISREG(st.st_mode)) throw Error(S_ISDIR(st.st_mode) ? kPathFileAccessError : kFileNotFound);
  if (attributes) *attributes = attributes_of(st);
  return file;
}

File File::create(const FileSystem& fs, std::string_view path) {
  const auto host = fs.host_path(path);
  File file(fs, open_host(fs, Op::Create, host, O_WRONLY | O_CREAT | O_TRUNC), host);
  fs.note_added(host);
  return file;
}

// An exclusive creation follows no link, so it may name an entry that leads out
// of the drive: that is 58 like any other entry.
File File::create_new(const FileSystem& fs, std::string_view path) { return create_new_host(fs, fs.find(path).host); }

File File::create_new_host(const FileSystem& fs, const std::filesystem::path& host) {
  File file(fs, open_host(fs, Op::Create, host, O_WRONLY | O_CREAT | O_EXCL), host);
  fs.note_added(host);
  return file;
}

File::File(File&& other) noexcept
    : fs_(other.fs_), fd_(std::exchange(other.fd_, -1)), host_(std::move(other.host_)) {}

File& File::operator=(File&& other) noexcept {
  // Without this check a self-move would close the descriptor and then keep its number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fs_ = other.fs_;
    fd_ = std::exchange(other.fd_, -1);
    host_ = std::move(other.host_);
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t File::read(void* buffer, std::size_t n) {
  check_fault(*fs_, Op::Read, host_);
  ssize_t got;
  do {
    got = ::read(fd_, buffer, n);
  } while (got < 0 && errno == EINTR);
  if (got < 0) throw_errno();
  return static_cast<std::size_t>(got);
}

void File::write(const void* data, std::size_t n) {
  check_fault(*fs_, Op::Write, host_);
  const char* p = static_cast<const char*>(data);
  // One system write may take only part of the data: if 6 of 10 bytes go out, the next round sends
  // the other 4. The hook was asked once for the whole call, not for each round.
  while (n > 0) {
    const ssize_t put = ::write(fd_, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) throw_errno();
    p += put;
    n -= static_cast<std::size_t>(put);
  }
}

std::size_t File::copy_to(File& out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    // Each call reads this file and writes `out`: a fault for either stops the
    // copy as the call's own failure would.
    if (fs_->fault(Op::Read, host_) || out.fs_->fault(Op::Write, out.host_)) break;
    // The null offsets make the system use and advance both files' own positions, so a later
    // read() and write() go on exactly where the copy stopped.
    const ssize_t put = ::copy_file_range(fd_, nullptr, out.fd_, nullptr, std::min(n - done, kSystemCopyStep), 0);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  return done;
}

FileIdentity File::identity() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) throw_errno();
  return identity_of(st);
}

FileAttributes attributes_of(const struct stat& st) {
  return {static_cast<mode_t>(st.st_mode & 0777), st.st_uid, st.st_gid, st.st_mtim, st.st_size};
}

FileAttributes File::attributes() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) throw_errno();
  return attributes_of(st);
}

void File::set_mode(mode_t mode) {
  struct stat st;
  // All of 07777 is compared, so a file at 04644 asked for 0644 does not match and fchmod clears
  // the extra bit. If fstat fails, fchmod is still tried and reports the error.
  if (::fstat(fd_, &st) == 0 && (st.st_mode & 07777) == (mode & 0777)) return;
  if (::fchmod(fd_, mode & 0777) != 0) throw_errno();
}

void File::set_owner(uid_t owner, gid_t group) {
  if (::fchown(fd_, owner, group) != 0) throw_errno();
}

void File::set_mtime(const timespec& mtime) {
  const timespec times[2] = {{0, UTIME_NOW}, mtime};
  if (::futimens(fd_, times) != 0) throw_errno();
}

void File::close() {
  if (fd_ < 0) return;
  // The descriptor is gone after close(2) even when it reports a failure.
  const int result = ::close(std::exchange(fd_, -1));
  // EINTR counts as closed: a retry could hit a number that another thread has been given since.
  if (result != 0 && errno != EINTR) throw_errno();
}

LineReader::LineReader(File& file, std::size_t buffer_size) : file_(file), buffer_(buffer_size, '\0') {}

bool LineReader::fill() {
  if (eof_) return false;
  pos_ = 0;
  end_ = file_.read(buffer_.data(), buffer_.size());
  eof_ = end_ == 0;
  return !eof_;
}

bool LineReader::read_line(std::string& line) {
  line.clear();
  bool started = false;
  for (;;) {
    // An end of file after some text still returns that text as the last line; with nothing read
    // there is no line. So "one\r\n" gives one line, not a second empty one.
    if (pos_ == end_ && !fill()) return started;
    started = true;
    const std::string_view rest(buffer_.data() + pos_, end_ - pos_);
    const auto stop = rest.find_first_of("\r\n");
    if (stop == std::string_view::npos) {
      line.append(rest);
      pos_ = end_;
      continue;
    }
    line.append(rest.substr(0, stop));
    pos_ += stop + 1;
    // A LF right after the CR belongs to the same line end, even if it is in the next buffer. With
    // a buffer of 1, fill() loads the LF at position 0 and it is skipped. The CR must be tested
    // first, because fill() overwrites the bytes that rest views.
    if (rest[stop] == '\r' && (pos_ < end_ || fill()) && buffer_[pos_] == '\n') ++pos_;
    return true;
  }
}

LineWriter::LineWriter(File& file, std::size_t buffer_size) : file_(file), limit_(buffer_size) {
  buffer_.reserve(buffer_size);
}

LineWriter::~LineWriter() {
  try {
    flush();
  } catch (const Error&) {
  }
}

void LineWriter::write_line(std::string_view line) {
  buffer_.append(line);
  buffer_.append("\r\n");
  // Tested after the whole line is in, so the buffer may grow past the limit but no line is split
  // between two flushes.
  if (buffer_.size() >= limit_) flush();
}

void LineWriter::flush() {
  // Taken out first, so that a failed write is not written again by the destructor.
  const std::string out = std::exchange(buffer_, {});
  if (!out.empty()) file_.write(out);
}

}  // namespace dos
