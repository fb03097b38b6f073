// The lines of one settings file, with the lookup and the key rewrite of the .INI
// syntax. Names compare upper-cased, in column 1, without blanks: a section starts
// at the first line that begins with "[" + section + "]" and ends before the next
// line that begins with "["; a key line of it begins with key + "=". A lookup gives
// the value of the first key line of the first matching section. A rewrite
// replaces every key line of that section with key + "=" + value (the key
// upper-cased), or adds the line at the section's end, or the section with the
// line at the end of the file; every other line keeps its bytes.
//
// Key lines are indexed by name, so a lookup or a rewrite of a key whose name
// holds no "=" costs the same in a file of six lines or of six thousand.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace common {

class SettingsLines {
 public:
  SettingsLines() = default;
  explicit SettingsLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  const std::vector<std::string>& lines() const { return lines_; }

  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  void set(std::string_view section, std::string_view key, std::string_view value);

 private:
  struct Index {
    std::vector<std::size_t> headers;  // lines that begin with "["
    // Other lines by their text up to the first "=", upper-cased, "=" included.
    std::unordered_map<std::string, std::vector<std::size_t>> keys;
  };
  struct Range {
    std::size_t begin, end;  // the section's lines after its header
  };

  const Index& index() const;
  std::optional<Range> section_range(std::string_view header) const;
  // The section's lines that begin with `prefix` (upper-cased, ending in "=").
  std::vector<std::size_t> key_lines(const Range& range, const std::string& prefix) const;

  std::vector<std::string> lines_;
  mutable std::optional<Index> index_;
};

}  // namespace common
