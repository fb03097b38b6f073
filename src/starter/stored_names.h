// The names under which a save stores its copies in the configuration
// directory. A copy keeps its own name unless another file of the same save,
// from another place, already took that name (names compared as DOS compares
// them, so WIN.INI and win.ini are one name): the later file then gets a free
// name of its own, the stem cut to make room for "~" and a number, the
// extension kept (README~2.TXT, README~3.TXT, ...). The file list pairs each
// stored name with the place it came from, so every copy comes back to its own
// place.
//
// The names taken are kept compact, as a save of tens of thousands of files
// takes as many: each upper-cased name and its source in one text, twelve bytes
// of index per name and an open hash of four bytes a slot over the index.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace starter {

class StoredNames {
 public:
  // The stored name for the file `name` that comes from `source`; the same
  // source always gets the same name.
  std::string name_for(std::string_view name, std::string_view source);

 private:
  struct Taken {
    std::uint32_t at;  // in text_: the upper-cased stored name, then its source
    std::uint32_t name_size, source_size;
  };
  std::string_view name_of(const Taken& t) const { return {text_.data() + t.at, t.name_size}; }
  std::string_view source_of(const Taken& t) const { return {text_.data() + t.at + t.name_size, t.source_size}; }
  // The slot of the name `upper`: the one that holds it, or the free one where it goes.
  std::size_t slot_of(std::string_view upper) const;
  void take(std::string_view upper, std::string_view source);

  std::string text_;
  std::vector<Taken> taken_;
  std::vector<std::uint32_t> slots_;  // index + 1 into taken_, 0 for a free slot
};

}  // namespace starter
