#include "archiver/zip_entries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace archiver {

namespace {

constexpr std::size_t kEndSize = 22;     // the end of central directory record, without comment
constexpr std::size_t kHeaderSize = 46;  // a central directory header, without its fields
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kHeaderSignature = 0x02014b50;
constexpr std::uint32_t kMarker32 = 0xFFFFFFFF;  // a 32-bit field whose value is in a 64-bit field
constexpr std::uint16_t kZip64Field = 0x0001, kUnicodeCommentField = 0x6375, kUnicodePathField = 0x7075;

std::uint16_t u16(const char* p) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}
std::uint32_t u32(const char* p) { return u16(p) | static_cast<std::uint32_t>(u16(p + 2)) << 16; }

// `size` bytes of an open file from `offset`; nothing when they cannot all be read.
std::optional<std::string> read_at(int fd, std::uint64_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += static_cast<std::size_t>(n);
  }
  return bytes;
}

// A central directory of the plain form, its entry count and where it starts.
struct PlainDirectory {
  std::string bytes;
  std::uint16_t entries;
  std::uint32_t offset;
};

// The central directory of the archive at `host` when its end record is of the
// plain form: last in the file, one disk, no comment, the directory right before it.
std::optional<PlainDirectory> plain_directory(const std::filesystem::path& host) {
  struct Opened {
    int fd;
    ~Opened() {
      if (fd >= 0) ::close(fd);
    }
  } const file{::open(host.c_str(), O_RDONLY | O_CLOEXEC)};
  const int fd = file.fd;
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) < kEndSize)
    return std::nullopt;
  const std::uint64_t end_at = static_cast<std::uint64_t>(st.st_size) - kEndSize;
  const std::optional<std::string> end = read_at(fd, end_at, kEndSize);
  if (!end || u32(end->data()) != kEndSignature || u16(end->data() + 4) != 0 || u16(end->data() + 6) != 0 ||
      u16(end->data() + 8) != u16(end->data() + 10) || u16(end->data() + 20) != 0)
    return std::nullopt;
  const std::uint32_t size = u32(end->data() + 12), offset = u32(end->data() + 16);
  if (size == kMarker32 || offset == kMarker32 || std::uint64_t{offset} + size != end_at) return std::nullopt;
  std::optional<std::string> bytes = read_at(fd, offset, size);
  if (!bytes) return std::nullopt;
  return PlainDirectory{std::move(*bytes), u16(end->data() + 10), offset};
}

// Whether the extra fields are whole and none of those that libzip reads (64-bit
// sizes, Unicode names and comments) is among them.
bool plain_fields(std::string_view fields) {
  while (!fields.empty()) {
    if (fields.size() < 4) return false;
    const std::uint16_t id = u16(fields.data()), size = u16(fields.data() + 2);
    if (id == kZip64Field || id == kUnicodePathField || id == kUnicodeCommentField || fields.size() - 4 < size)
      return false;
    fields.remove_prefix(4 + size);
  }
  return true;
}

bool printable_ascii(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Calls `visit` with each name when the whole directory is of the plain form, in
// which libzip gives each name exactly as stored; false, nothing visited, otherwise.
bool visit_plain(const PlainDirectory& d, const NameVisit& visit) {
  std::vector<std::string_view> names;
  names.reserve(d.entries);
  std::string_view rest = d.bytes;
  for (std::uint16_t i = 0; i < d.entries; ++i) {
    if (rest.size() < kHeaderSize) return false;
    const char* h = rest.data();
    const std::size_t name_size = u16(h + 28), fields_size = u16(h + 30), comment_size = u16(h + 32);
    if (u32(h) != kHeaderSignature || u32(h + 20) == kMarker32 || u32(h + 24) == kMarker32 || u16(h + 34) != 0 ||
        u32(h + 42) >= d.offset || comment_size != 0 || rest.size() - kHeaderSize < name_size + fields_size)
      return false;
    const std::string_view name = rest.substr(kHeaderSize, name_size);
    if (!printable_ascii(name) || !plain_fields(rest.substr(kHeaderSize + name_size, fields_size))) return false;
    names.push_back(name);
    rest.remove_prefix(kHeaderSize + name_size + fields_size);
  }
  if (!rest.empty()) return false;
  for (const std::string_view name : names) visit(name);
  return true;
}

}  // namespace

ZipPtr open_zip(const std::filesystem::path& host, int flags, int* error) {
  int code = 0;
  ZipPtr za(zip_open(host.c_str(), flags, &code));
  if (error != nullptr) *error = code;
  return za;
}

std::vector<std::optional<std::string>> entry_names(zip_t* za) {
  std::vector<std::optional<std::string>> names;
  each_entry_name(za, [&](const std::optional<std::string_view>& name) {
    names.push_back(name ? std::optional<std::string>(*name) : std::nullopt);
  });
  return names;
}

void each_entry_name(zip_t* za, const NameVisit& visit) {
  const zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    visit(name ? std::optional<std::string_view>(name) : std::nullopt);
  }
}

bool each_archive_entry_name(const std::filesystem::path& host, const NameVisit& visit) {
  if (const std::optional<PlainDirectory> plain = plain_directory(host); plain && visit_plain(*plain, visit)) return true;
  const ZipPtr za = open_zip(host, ZIP_RDONLY);
  if (!za) return false;
  each_entry_name(za.get(), visit);
  return true;
}

}  // namespace archiver
