// The host names of one folder, each kept under its upper-cased DOS form, in
// little memory: the bytes of every name in one buffer, eight bytes of index per
// name and an open hash of four bytes a slot over the index. A folder of 20,000
// names of a dozen characters takes well under a megabyte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

class NameTable {
 public:
  // Keeps `host` under `key`; a pair kept already stays once.
  void insert(std::string_view key, std::string_view host);
  void erase(std::string_view key, std::string_view host);
  // The host name kept under `key` that equals `preferred` when there is one,
  // else the first in byte order; empty when none is kept under `key`. The view
  // lasts until the table changes.
  std::string_view find(std::string_view key, std::string_view preferred) const;
  // Gives back what growing left unused, once the names are all in.
  void shrink();
  // The bytes the table holds.
  std::size_t bytes() const;

 private:
  struct Entry {
    std::uint32_t offset;      // of the key in text_, the host name right after it
    std::uint16_t key_size;
    std::uint16_t host_size;   // 0 once erased
  };
  std::string_view key_of(const Entry& e) const { return {text_.data() + e.offset, e.key_size}; }
  std::string_view host_of(const Entry& e) const { return {text_.data() + e.offset + e.key_size, e.host_size}; }
  // Calls `visit` with each kept entry under `key` until it returns true.
  template <typename Visit>
  void each_under(std::string_view key, Visit visit) const;
  // Rebuilds the index in `slots` slots, leaving out erased entries.
  void rebuild(std::size_t slots);

  std::string text_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // index + 1 into entries_, 0 for a free slot
  std::size_t erased_ = 0;
};

}  // namespace dos
