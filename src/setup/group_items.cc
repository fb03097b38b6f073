/*
 * Reads a group file's items by following offsets: the table gives a record, and the record gives
 * a name and a command. word_at and text_at check offsets against the size and return nothing when
 * one lies outside, which makes the whole read fail.
 */
#include "setup/group_items.h"

#include <cstdint>

namespace setup {

namespace {

constexpr std::size_t kCountAt = 32;
constexpr std::size_t kTableAt = 34;
constexpr std::size_t kNameAt = 18;
constexpr std::size_t kCommandAt = 20;

std::optional<std::size_t> word_at(std::string_view bytes, std::size_t at) {
  if (at + 2 > bytes.size()) return std::nullopt;
  // The casts to unsigned keep bytes from 0x80 up from turning negative; 0x18 then 0x00 gives 24.
  return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8;
}

// The NUL-ended text at the offset the word at `at` holds.
std::optional<std::string> text_at(std::string_view bytes, std::size_t at) {
  const std::optional<std::size_t> offset = word_at(bytes, at);
  if (!offset || *offset >= bytes.size()) return std::nullopt;
  const std::size_t end = bytes.find('\0', *offset);
  // A text without a closing NUL runs to the end of the file.
  return std::string(bytes.substr(*offset, end == std::string_view::npos ? std::string_view::npos : end - *offset));
}

}  // namespace

std::optional<std::vector<GroupItem>> read_group_items(std::string_view bytes) {
  const std::optional<std::size_t> count = word_at(bytes, kCountAt);
  if (!count) return std::nullopt;
  std::vector<GroupItem> items;
  for (std::size_t i = 0; i < *count; ++i) {
    const std::optional<std::size_t> record = word_at(bytes, kTableAt + 2 * i);
    if (!record) return std::nullopt;
    // An empty slot is skipped, so an item's index in the result can be lower than its slot
    // number.
    if (*record == 0) continue;
    std::optional<std::string> name = text_at(bytes, *record + kNameAt);
    std::optional<std::string> command = text_at(bytes, *record + kCommandAt);
    if (!name || !command) return std::nullopt;
    items.push_back({std::move(*name), std::move(*command)});
  }
  return items;
}

}  // namespace setup
