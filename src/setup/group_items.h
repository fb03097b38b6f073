// The items of a Program Manager group file, as far as they can be read. The
// file keeps its item count as a 16-bit little-endian word at byte 32 and, from
// byte 34, one word per item: the offset of the item's record, 0 for an empty
// slot. A record holds the offset of the item's name at +18 and of its command
// at +20, each a text ended by a NUL byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

struct GroupItem {
  std::string name;
  std::string command;
  bool operator==(const GroupItem&) const = default;
};

// The items in table order; nothing when the table or a record it names does
// not lie within the file.
std::optional<std::vector<GroupItem>> read_group_items(std::string_view bytes);

}  // namespace setup
