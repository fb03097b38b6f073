// A set of file names compared as DOS compares them (upper-cased, so WIN.INI and
// win.ini are one name), for the checks that ask of thousands of names whether
// another list holds each one. The names are kept compact: upper-cased in one
// text, eight bytes of index per name, sorted once all are in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace starter {

class NameSet {
 public:
  void add(std::string_view name);
  bool contains(std::string_view name) const;
  // Whether some name was added more than once.
  bool has_twice() const;

 private:
  struct Span {
    std::uint32_t at, size;  // in text_
  };
  std::string_view upper(const Span& s) const { return {text_.data() + s.at, s.size}; }
  // Sorts the names added since the last look-up.
  void sort() const;

  std::string text_;
  mutable std::vector<Span> names_;
  mutable bool sorted_ = true;
};

}  // namespace starter
