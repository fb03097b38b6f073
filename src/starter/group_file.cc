#include "starter/group_file.h"

#include <algorithm>
#include <cstdint>

#include "dos/file.h"

namespace starter {

namespace {

constexpr std::size_t kLargestOffset = 0xFFFF;

// Reads up to n bytes from the start, fewer only when the file ends first.
std::string read_start(dos::File& file, std::size_t n) {
  std::string bytes;
  char buffer[4096];
  while (bytes.size() < n) {
    const std::size_t got = file.read(buffer, std::min(sizeof buffer, n - bytes.size()));
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  return bytes;
}

}  // namespace

std::string read_group_title(const dos::FileSystem& fs, std::string_view path, std::size_t limit) {
  dos::File file = dos::File::open_read(fs, path);
  // The title starts at offset 65535 at the latest; nothing past its limit matters.
  const std::size_t wanted = limit > SIZE_MAX - kLargestOffset ? SIZE_MAX : kLargestOffset + limit;
  const std::string bytes = read_start(file, std::max(kTitleOffsetPosition + 2, wanted));
  if (bytes.size() < kTitleOffsetPosition + 2) return {};
  const std::size_t offset = static_cast<unsigned char>(bytes[kTitleOffsetPosition]) |
                             static_cast<std::size_t>(static_cast<unsigned char>(bytes[kTitleOffsetPosition + 1])) << 8;
  if (offset >= bytes.size()) return {};
  const std::string_view title = std::string_view(bytes).substr(offset, limit);
  return std::string(title.substr(0, title.find('\0')));
}

}  // namespace starter
