// The fields of a ZIP extra field block: each a 2-byte id and a 2-byte size of
// its data, both little-endian, then the data. A last field that declares more
// data than the block holds is cut at the block's end and marked so.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace archiver {

struct ExtraField {
  std::uint16_t id;
  std::string_view bytes;  // the whole field, header included
  std::string_view data;
  bool cut;  // runs past the block's end
};

// Calls `visit` with each field of `block` in its order.
template <typename Visit>
void each_extra_field(std::string_view block, Visit visit) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint16_t>(static_cast<unsigned char>(block[i])); };
  for (std::size_t at = 0; at + 4 <= block.size();) {
    const std::size_t declared = at + 4 + (byte(at + 2) | byte(at + 3) << 8);
    const std::size_t end = std::min(block.size(), declared);
    visit(ExtraField{static_cast<std::uint16_t>(byte(at) | byte(at + 1) << 8), block.substr(at, end - at),
                     block.substr(at + 4, end - at - 4), declared > block.size()});
    at = end;
  }
}

}  // namespace archiver
