#include "common/settings_lines.h"

#include <algorithm>

#include "dos/cp850.h"

namespace common {

namespace {

// Whether `line` begins with `upper_prefix` (already upper-cased), compared upper-cased.
bool starts_with_upper(std::string_view line, std::string_view upper_prefix) {
  if (line.size() < upper_prefix.size()) return false;
  for (std::size_t i = 0; i < upper_prefix.size(); ++i) {
    if (dos::upper(line[i]) != upper_prefix[i]) return false;
  }
  return true;
}

bool is_header_line(std::string_view line) { return !line.empty() && line.front() == '['; }
std::string header_text(std::string_view section) { return "[" + dos::upper(section) + "]"; }
std::string key_prefix(std::string_view key) { return dos::upper(key) + "="; }

// The name by which the index finds a line that is not a header: its text up to
// the first "=", upper-cased, "=" included; nothing for a line without "=". A
// key prefix without another "=" matches the line exactly when it equals this.
std::optional<std::string> index_name(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return dos::upper(line.substr(0, equals + 1));
}

}  // namespace

const SettingsLines::Index& SettingsLines::index() const {
  if (index_) return *index_;
  Index& index = index_.emplace();
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (is_header_line(lines_[i])) {
      index.headers.push_back(i);
    } else if (auto name = index_name(lines_[i])) {
      index.keys[*name].push_back(i);
    }
  }
  return index;
}

std::optional<SettingsLines::Range> SettingsLines::section_range(std::string_view header) const {
  const std::vector<std::size_t>& headers = index().headers;
  const auto it = std::find_if(headers.begin(), headers.end(),
                               [&](std::size_t i) { return starts_with_upper(lines_[i], header); });
  if (it == headers.end()) return std::nullopt;
  return Range{*it + 1, std::next(it) == headers.end() ? lines_.size() : *std::next(it)};
}

std::vector<std::size_t> SettingsLines::key_lines(const Range& range, const std::string& prefix) const {
  std::vector<std::size_t> found;
  if (prefix.find('=') + 1 != prefix.size()) {
    for (std::size_t i = range.begin; i < range.end; ++i)
      if (starts_with_upper(lines_[i], prefix)) found.push_back(i);
    return found;
  }
  const auto named = index().keys.find(prefix);
  if (named == index().keys.end()) return found;
  const std::vector<std::size_t>& at = named->second;
  for (auto it = std::lower_bound(at.begin(), at.end(), range.begin); it != at.end() && *it < range.end; ++it)
    found.push_back(*it);
  return found;
}

std::optional<std::string> SettingsLines::value(std::string_view section, std::string_view key) const {
  const std::optional<Range> range = section_range(header_text(section));
  if (!range) return std::nullopt;
  const std::string prefix = key_prefix(key);
  const std::vector<std::size_t> found = key_lines(*range, prefix);
  if (found.empty()) return std::nullopt;
  return lines_[found.front()].substr(prefix.size());
}

void SettingsLines::set(std::string_view section, std::string_view key, std::string_view value) {
  const std::string header = header_text(section);
  const std::string prefix = key_prefix(key);
  std::string key_line = prefix + std::string(value);
  const std::optional<Range> range = section_range(header);
  if (!range) {
    lines_.push_back(header);
    lines_.push_back(std::move(key_line));
    index_.reset();
    return;
  }
  const std::vector<std::size_t> found = key_lines(*range, prefix);
  // A replaced line keeps its index name: it begins with the same prefix.
  for (std::size_t i : found) lines_[i] = key_line;
  if (!found.empty()) return;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(range->end), std::move(key_line));
  if (range->end + 1 == lines_.size() && prefix.find('=') + 1 == prefix.size()) {
    index_->keys[prefix].push_back(range->end);  // added at the end: no other line moved
  } else {
    index_.reset();
  }
}

}  // namespace common
