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
// holds no "=" costs the same in a file of six lines or of six thousand. The
// lines are kept compact, in one text with the place of each line and an index
// of line numbers, so that the lines of a file list of tens of thousands of
// lines take little more memory than the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

class SettingsLines {
 public:
  SettingsLines() = default;
  explicit SettingsLines(const std::vector<std::string>& lines);

  // Makes room for lines of `bytes` bytes in all, as a file of that size holds.
  void reserve(std::size_t bytes) { text_.reserve(bytes); }
  // Adds a line at the end, as read from the file.
  void add(std::string_view line);
  // Gives back the room that growing left unused, for lines kept a while.
  void shrink();
  // The memory the lines and their index hold.
  std::size_t bytes() const;
  std::size_t size() const { return spans_.size(); }
  std::string_view line(std::size_t i) const { return std::string_view(text_).substr(spans_[i].at, spans_[i].size); }
  std::vector<std::string> lines() const;

  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  void set(std::string_view section, std::string_view key, std::string_view value);

 private:
  struct Span {
    std::uint32_t at, size;  // in text_
  };
  // The key lines by their text up to the first "=", upper-cased, "="
  // included: an open-addressing table of line numbers with the hash of that
  // name, every line of a name kept.
  class KeyTable {
   public:
    void insert(std::uint32_t line, std::uint32_t hash);
    // The lines named `name` (upper-cased, one "=" at its end), in order.
    std::vector<std::size_t> find(const SettingsLines& lines, std::string_view name) const;
    std::size_t bytes() const;

   private:
    struct Slot {
      std::uint32_t line_plus_one = 0;  // 0: empty
      std::uint32_t hash = 0;
    };
    void grow();
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
  };
  struct Index {
    std::vector<std::size_t> headers;  // lines that begin with "["
    KeyTable keys;
  };
  struct Range {
    std::size_t begin, end;  // the section's lines after its header
  };

  // Puts a line's text at the end of text_, dropping what no line holds any more
  // once that is most of it.
  Span store(std::string_view line);
  void replace(std::size_t i, std::string_view line);
  const Index& index() const;
  std::optional<Range> section_range(std::string_view header) const;
  // The section's lines that begin with `prefix` (upper-cased, ending in "=").
  std::vector<std::size_t> key_lines(const Range& range, const std::string& prefix) const;

  std::string text_;
  std::vector<Span> spans_;
  std::size_t unused_ = 0;  // bytes of text_ no line holds
  mutable std::optional<Index> index_;
};

}  // namespace common
