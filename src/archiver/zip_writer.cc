/*
 * Writes a new ZIP archive through minizip into a temporary file, which takes its final path only
 * on commit. The constructor gives minizip file callbacks that reach a shared Stream through the
 * opaque pointer. The first I/O errno stays in that Stream, and failed() prefers it to minizip's
 * code when it builds the error text. Each entry goes through begin, any number of writes, then
 * end; commit comes last and gives up the minizip handle.
 */
#include "archiver/zip_writer.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace archiver {

// The temporary file as minizip's file functions see it, with the errno of the
// first failure.
struct ZipWriter::Stream {
  TempArchive temp;
  int error = 0;
};

namespace {

// From this size on an entry's local header takes ZIP64 sizes: deflated data
// can come out a little larger than it went in.
constexpr std::uint64_t kZip64From = std::uint64_t{0xF0000000};

using Stream = ZipWriter::Stream;

Stream& stream_of(voidpf opaque) { return *static_cast<Stream*>(opaque); }

// Returns 0 so that the read and write callbacks can pass it on as a short count. EIO stands in
// for an errno of 0, which here would mean no failure.
uLong failed_io(Stream& s) {
  if (s.error == 0) s.error = errno != 0 ? errno : EIO;
  return 0;
}

// The temporary file is already open, so the path and mode are ignored and the opaque pointer
// doubles as the stream handle.
voidpf open_stream(voidpf opaque, const void*, int) { return opaque; }

uLong read_stream(voidpf opaque, voidpf, void*, uLong) {
  errno = EBADF;  // a new archive is never read back
  return failed_io(stream_of(opaque));
}

uLong write_stream(voidpf opaque, voidpf, const void* data, uLong size) {
  Stream& s = stream_of(opaque);
  return s.temp.write(static_cast<const char*>(data), size) ? size : failed_io(s);
}

ZPOS64_T tell_stream(voidpf opaque, voidpf) { return stream_of(opaque).temp.tell(); }

long seek_stream(voidpf opaque, voidpf, ZPOS64_T offset, int origin) {
  Stream& s = stream_of(opaque);
  const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR ? SEEK_CUR : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END : SEEK_SET;
  if (s.temp.seek(static_cast<std::int64_t>(offset), whence)) return 0;
  failed_io(s);
  return -1;
}

// The file stays open until the writer commits or discards it.
int close_stream(voidpf, voidpf) { return 0; }

int stream_error(voidpf opaque, voidpf) { return stream_of(opaque).error; }

std::string minizip_text(int code) {
  switch (code) {
    case ZIP_PARAMERROR:
      return "not an entry minizip can write";
    case ZIP_BADZIPFILE:
      return "damaged archive";
    case ZIP_INTERNALERROR:
      return "internal error";
    default:
      return "error " + std::to_string(code);
  }
}

}  // namespace

// Packs local time with the date in the high 16 bits and the time in the low, seconds halved:
// 2024-03-05 10:20:31 gives year 44, month 3, day 5, hour 10, minute 20 and 15, which reads back
// as 30 seconds. Years outside 1980 to 2107 clamp to the first or last moment the format holds.
std::uint32_t dos_time_of(std::time_t t) {
  struct tm tm {};
  if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) return (1u << 21) | (1u << 16);
  if (tm.tm_year > 207) return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
  return static_cast<std::uint32_t>(tm.tm_year - 80) << 25 | static_cast<std::uint32_t>(tm.tm_mon + 1) << 21 |
         static_cast<std::uint32_t>(tm.tm_mday) << 16 | static_cast<std::uint32_t>(tm.tm_hour) << 11 |
         static_cast<std::uint32_t>(tm.tm_min) << 5 | static_cast<std::uint32_t>(tm.tm_sec / 2);
}

ZipWriter::ZipWriter(std::filesystem::path archive) : archive_(std::move(archive)), stream_(std::make_unique<Stream>()) {
  if (!stream_->temp.create(archive_)) {
    error_ = std::string("cannot create a temporary file beside it: ") + std::strerror(errno);
    return;
  }
  zlib_filefunc64_def functions{open_stream, read_stream, write_stream, tell_stream,
                                seek_stream, close_stream, stream_error, stream_.get()};
  zip_ = zipOpen2_64(archive_.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
  if (zip_ == nullptr) error_ = "cannot start the archive";
}

ZipWriter::~ZipWriter() {
  // Abandoned: minizip frees what it holds, the temporary file goes with the stream.
  if (zip_ != nullptr) zipClose(zip_, nullptr);
}

bool ZipWriter::failed(const std::string& what, int code) {
  const int io = stream_->error;
  error_ = what + ": " + (io != 0 ? std::strerror(io) : minizip_text(code));
  return false;
}

bool ZipWriter::begin(const ZipEntryHead& head) {
  zip_fileinfo info{};
  info.dosDate = head.dos_time;
  info.internal_fa = head.internal;
  info.external_fa = head.external;
  // The 1 after level 0 selects raw mode: minizip stores the bytes as given and only records the
  // method, so end() has to supply the uncompressed size and CRC.
  const int code = zipOpenNewFileInZip4_64(
      zip_, head.name.c_str(), &info, head.local_extra.data(), static_cast<uInt>(head.local_extra.size()),
      head.central_extra.data(), static_cast<uInt>(head.central_extra.size()),
      head.comment.empty() ? nullptr : head.comment.c_str(), head.method, 0, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY,
      nullptr, 0, head.made_by, head.flags, head.size >= kZip64From ? 1 : 0);
  return code == ZIP_OK || failed("cannot start an entry", code);
}

bool ZipWriter::write(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // minizip takes a 32-bit length, so 5 GiB goes out as five calls of 1 GiB.
    const auto n = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
    if (const int code = zipWriteInFileInZip(zip_, bytes, n); code != ZIP_OK) return failed("cannot write", code);
    bytes += n;
    size -= n;
  }
  return true;
}

bool ZipWriter::end(std::uint64_t size, std::uint32_t crc) {
  const int code = zipCloseFileInZipRaw64(zip_, size, crc);
  return code == ZIP_OK || failed("cannot write", code);
}

bool ZipWriter::commit(std::string_view comment) {
  const std::string text(comment);
  // zipClose frees the handle even when it fails, so the member is cleared first to keep the
  // destructor from closing it twice.
  const int code = zipClose(std::exchange(zip_, nullptr), text.empty() ? nullptr : text.c_str());
  if (code != ZIP_OK) return failed("cannot write", code);
  // Reached only once the central directory is written, so a failed close puts nothing in place.
  if (!stream_->temp.commit(archive_)) {
    stream_->error = errno;
    return failed("cannot put it in place", ZIP_ERRNO);
  }
  return true;
}

}  // namespace archiver
