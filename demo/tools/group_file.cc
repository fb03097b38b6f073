#include "group_file.h"

#include <cstdint>

namespace demo {
namespace {

constexpr std::size_t kHeaderSize = 34;  // up to and with the item count
constexpr std::size_t kItemSize = 24;
constexpr std::size_t kChecksumAt = 4;
constexpr std::size_t kTitleOffsetAt = 22;

void put_word(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

// Appends a NUL-ended text and returns its offset.
std::uint16_t put_text(std::string& bytes, const std::string& text) {
  const std::size_t at = bytes.size();
  bytes += text;
  bytes += '\0';
  return static_cast<std::uint16_t>(at);
}

std::uint16_t word_sum(const std::string& bytes) {
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    sum += static_cast<std::uint8_t>(bytes[i]) | static_cast<std::uint8_t>(bytes[i + 1]) << 8;
  }
  return sum;
}

// The header fields that describe the group window: shown normally, its normal
// rectangle, its icon position, and the icon metrics (32 by 32, one plane, 1 bit).
void put_window(std::string& bytes) {
  const std::uint16_t fields[] = {1, 20, 20, 420, 260, 0, 0};
  for (std::size_t i = 0; i < std::size(fields); ++i) put_word(bytes, 8 + 2 * i, fields[i]);
  put_word(bytes, 24, 32);
  put_word(bytes, 26, 32);
  bytes[28] = 1;
  bytes[29] = 1;
}

// Icons stand in rows of four, 75 pixels apart.
void put_item(std::string& bytes, std::size_t at, std::size_t index, const GroupItem& item) {
  put_word(bytes, at, static_cast<std::uint16_t>(30 + 75 * (index % 4)));
  put_word(bytes, at + 2, static_cast<std::uint16_t>(30 + 70 * (index / 4)));
  put_word(bytes, at + 18, put_text(bytes, item.name));
  const std::uint16_t command = put_text(bytes, item.command);
  put_word(bytes, at + 20, command);
  put_word(bytes, at + 22, command);
}

}  // namespace

std::string group_file(const std::string& title, const std::vector<GroupItem>& items) {
  const std::size_t items_at = kHeaderSize + 2 * items.size();
  std::string bytes(items_at + kItemSize * items.size(), '\0');
  bytes.replace(0, 4, "PMCC");
  put_window(bytes);
  put_word(bytes, kTitleOffsetAt, put_text(bytes, title));
  put_word(bytes, 32, static_cast<std::uint16_t>(items.size()));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::size_t at = items_at + kItemSize * i;
    put_word(bytes, kHeaderSize + 2 * i, static_cast<std::uint16_t>(at));
    put_item(bytes, at, i, items[i]);
  }
  if (bytes.size() % 2 != 0) bytes += '\0';
  put_word(bytes, 6, static_cast<std::uint16_t>(bytes.size()));
  put_word(bytes, kChecksumAt, static_cast<std::uint16_t>(-word_sum(bytes)));
  return bytes;
}

}  // namespace demo
