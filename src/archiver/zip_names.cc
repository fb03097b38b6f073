#include "archiver/zip_names.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archiver/extra_fields.h"
#include "dos/cp850.h"

namespace archiver {

namespace {

constexpr unsigned long kUtf8Flag = 1u << 11;
constexpr std::uint16_t kUnicodePathField = 0x7075;

// The archive as minizip reads it: a window of the file held in memory, so
// that the seeks and short reads of each central directory record (some thirty
// per entry) cost no system call while they stay within the window.
class WindowReader {
 public:
  static constexpr std::size_t kWindow = 64 * 1024;

  explicit WindowReader(int fd) : fd_(fd), window_(kWindow) {}
  ~WindowReader() { ::close(fd_); }
  WindowReader(const WindowReader&) = delete;
  WindowReader& operator=(const WindowReader&) = delete;

  std::size_t read(char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
      if ((pos_ < start_ || pos_ >= start_ + held_) && !fill(size - done)) break;
      const std::size_t n = std::min(size - done, static_cast<std::size_t>(start_ + held_ - pos_));
      std::memcpy(out + done, window_.data() + (pos_ - start_), n);
      done += n;
      pos_ += n;
    }
    return done;
  }
  std::uint64_t tell() const { return pos_; }
  bool seek(std::uint64_t offset, int origin) {
    std::uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
      base = pos_;
    } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
      const off_t end = ::lseek(fd_, 0, SEEK_END);
      if (end < 0) return false;
      base = static_cast<std::uint64_t>(end);
    } else if (origin != ZLIB_FILEFUNC_SEEK_SET) {
      return false;
    }
    pos_ = base + offset;
    return true;
  }
  bool failed() const { return failed_; }

 private:
  // Reads a window that holds the next `size` bytes from the position: one
  // that starts there, or ends with them where the reading moves backwards (as
  // the search for the end records does). False at the file's end or on an
  // error.
  bool fill(std::size_t size) {
    std::uint64_t start = pos_;
    if (pos_ < start_ && size < kWindow) start = pos_ + size > kWindow ? pos_ + size - kWindow : 0;
    const ssize_t got = ::pread(fd_, window_.data(), window_.size(), static_cast<off_t>(start));
    if (got < 0) failed_ = true;
    start_ = start;
    held_ = got > 0 ? static_cast<std::uint64_t>(got) : 0;
    return pos_ < start_ + held_;
  }

  int fd_;
  std::vector<char> window_;
  std::uint64_t start_ = 0, held_ = 0, pos_ = 0;
  bool failed_ = false;
};

WindowReader& reader(voidpf stream) { return *static_cast<WindowReader*>(stream); }

// minizip's file functions over a WindowReader, for reading only.
zlib_filefunc64_def window_functions() {
  zlib_filefunc64_def f{};
  f.zopen64_file = [](voidpf, const void* path, int mode) -> voidpf {
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    const int fd = ::open(static_cast<const char*>(path), O_RDONLY | O_CLOEXEC);
    return fd < 0 ? nullptr : new WindowReader(fd);
  };
  f.zread_file = [](voidpf, voidpf stream, void* buf, uLong size) -> uLong {
    return static_cast<uLong>(reader(stream).read(static_cast<char*>(buf), size));
  };
  f.zwrite_file = [](voidpf, voidpf, const void*, uLong) -> uLong { return 0; };
  f.ztell64_file = [](voidpf, voidpf stream) -> ZPOS64_T { return reader(stream).tell(); };
  f.zseek64_file = [](voidpf, voidpf stream, ZPOS64_T offset, int origin) -> long {
    return reader(stream).seek(offset, origin) ? 0 : -1;
  };
  f.zclose_file = [](voidpf, voidpf stream) -> int {
    delete &reader(stream);
    return 0;
  };
  f.zerror_file = [](voidpf, voidpf stream) -> int { return reader(stream).failed() ? 1 : 0; };
  return f;
}

struct UnzClose {
  void operator()(void* unz) const { unzClose(unz); }
};

// Whether the bytes read as UTF-8 as libzip's guess reads them: each lead byte
// followed by the continuation bytes its top bits ask for.
bool reads_as_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t more = lead < 0x80                ? 0
                       : (lead & 0xE0) == 0xC0 ? 1
                       : (lead & 0xF0) == 0xE0 ? 2
                       : (lead & 0xF8) == 0xF0 ? 3
                                               : 4;
    if (more == 4 || s.size() - i - 1 < more) return false;
    for (; more > 0; --more)
      if ((static_cast<unsigned char>(s[++i]) & 0xC0) != 0x80) return false;
  }
  return true;
}

std::uint32_t le32(std::string_view p) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])); };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// The name of a whole Info-ZIP Unicode path field among the extra fields,
// where it is of version 1, was written for this very stored name (its CRC)
// and is UTF-8.
std::optional<std::string> unicode_path(std::string_view raw, std::string_view extra) {
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uInt>(raw.size()));
  std::optional<std::string> name;
  each_extra_field(extra, [&](const ExtraField& field) {
    const std::string_view data = field.data;
    if (name || field.cut || field.id != kUnicodePathField || data.size() < 5 || data[0] != 1) return;
    if (le32(data.substr(1)) == crc && reads_as_utf8(data.substr(5))) name = std::string(data.substr(5));
  });
  return name;
}

// Room for the longest name and extra field block a record can hold (their
// lengths are 16-bit), so that each record is read once.
struct RecordBuffers {
  std::string name = std::string(0xFFFF, '\0');
  std::string extra = std::string(0xFFFF, '\0');
};

// The current entry's name, decoded as its header tells; nothing where the
// record cannot be read or a name flagged as UTF-8 is not.
std::optional<std::string> current_name(unzFile unz, RecordBuffers& buffers) {
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(unz, &info, buffers.name.data(), static_cast<uLong>(buffers.name.size()),
                              buffers.extra.data(), static_cast<uLong>(buffers.extra.size()), nullptr,
                              0) != UNZ_OK)
    return std::nullopt;
  const std::string_view raw(buffers.name.data(), info.size_filename);
  const std::string_view extra(buffers.extra.data(), info.size_file_extra);
  const bool utf8 = reads_as_utf8(raw);
  if ((info.flag & kUtf8Flag) && !utf8) return std::nullopt;
  if (auto name = unicode_path(raw, extra)) return name;
  return utf8 ? std::string(raw) : dos::cp437_to_utf8(raw);
}

}  // namespace

bool each_stored_name(const std::filesystem::path& host, const std::function<void(std::string_view)>& visit) {
  zlib_filefunc64_def functions = window_functions();
  const std::unique_ptr<void, UnzClose> unz(unzOpen2_64(host.c_str(), &functions));
  if (!unz) return false;
  unz_global_info64 global;
  if (unzGetGlobalInfo64(unz.get(), &global) != UNZ_OK) return false;
  if (global.number_entry == 0) return true;
  RecordBuffers buffers;
  for (int step = unzGoToFirstFile(unz.get()); step != UNZ_END_OF_LIST_OF_FILE; step = unzGoToNextFile(unz.get())) {
    if (step != UNZ_OK) return false;
    const std::optional<std::string> name = current_name(unz.get(), buffers);
    if (!name) return false;
    visit(*name);
  }
  return true;
}

}  // namespace archiver
