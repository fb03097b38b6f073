/*
 * Keeps a settings file as one text with a span for each line, and answers lookups through an
 * index of line numbers built when first needed. Both value and set find the first matching
 * section with section_range, then its matching lines with key_lines. Replacing a line changes
 * where its text lies but not its number, so the index survives; adding or inserting a line drops
 * the index, unless set can extend it.
 */
#include "common/settings_lines.h"

#include <algorithm>
#include <cstdint>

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

// The hash of the name by which the index finds a line that is not a header:
// its text up to the first "=", upper-cased, "=" included; nothing for a line
// without "=". A key prefix without another "=" matches the line exactly when
// it is this name.
std::optional<std::uint32_t> index_hash(std::string_view line) {
  // Both "K=a" and "k=a2" hash as "K=", so the two lines are found under one name.
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (std::size_t i = 0; i <= equals; ++i) hash = (hash ^ static_cast<unsigned char>(dos::upper(line[i]))) * 16777619u;
  return hash;
}

}  // namespace

SettingsLines::SettingsLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) add(line);
}

void SettingsLines::add(std::string_view line) {
  spans_.push_back(store(line));
  index_.reset();
}

void SettingsLines::shrink() {
  text_.shrink_to_fit();
  spans_.shrink_to_fit();
}

std::size_t SettingsLines::bytes() const {
  std::size_t held = sizeof *this + text_.capacity() + spans_.capacity() * sizeof(Span);
  if (index_) held += index_->headers.capacity() * sizeof(std::size_t) + index_->keys.bytes();
  return held;
}

std::vector<std::string> SettingsLines::lines() const {
  std::vector<std::string> all;
  for (std::size_t i = 0; i < size(); ++i) all.emplace_back(line(i));
  return all;
}

// Compacts before appending, and only when more than 4096 bytes and over half of the text are
// unused, so that small files are not copied again and again. Spans are rewritten in place and
// keep their order, so line numbers hold. The caller's `line` must not point into text_, whose old
// buffer is given up here.
SettingsLines::Span SettingsLines::store(std::string_view line) {
  if (unused_ > 4096 && unused_ > text_.size() / 2) {
    std::string kept;
    kept.reserve(text_.size() - unused_ + line.size());
    for (Span& span : spans_) {
      const std::string_view old = std::string_view(text_).substr(span.at, span.size);
      span.at = static_cast<std::uint32_t>(kept.size());
      kept += old;
    }
    text_ = std::move(kept);
    unused_ = 0;
  }
  const Span span{static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(line.size())};
  text_ += line;
  return span;
}

void SettingsLines::replace(std::size_t i, std::string_view line) {
  // An unchanged line returns early, so setting the same value again does not grow the text.
  if (this->line(i) == line) return;
  unused_ += spans_[i].size;
  spans_[i] = store(line);
}

void SettingsLines::KeyTable::insert(std::uint32_t line, std::uint32_t hash) {
  // At most three slots in four are taken: a look-up probes a few slots.
  if (4 * (count_ + 1) > 3 * slots_.size()) grow();
  // The slot count is 16 or a doubling of it, so this mask acts as a remainder: with 16 slots,
  // hash 35 starts at slot 3. The three-in-four limit leaves empty slots, without which the
  // probing loops would not end.
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  while (slots_[at].line_plus_one != 0) at = (at + 1) & mask;
  slots_[at] = {line + 1, hash};
  ++count_;
}

// Every line is inserted again because its slot depends on the table's size; count_ restarts at 0
// since insert counts each one anew. The doubled table has room for them all, so these inserts do
// not grow it again.
void SettingsLines::KeyTable::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(std::max<std::size_t>(16, 2 * old.size()), Slot{});
  count_ = 0;
  for (const Slot& slot : old)
    if (slot.line_plus_one != 0) insert(slot.line_plus_one - 1, slot.hash);
}

std::size_t SettingsLines::KeyTable::bytes() const { return slots_.capacity() * sizeof(Slot); }

std::vector<std::size_t> SettingsLines::KeyTable::find(const SettingsLines& lines, std::string_view name) const {
  std::vector<std::size_t> found;
  // With no slots the mask would wrap around to the largest value and the probe would read outside
  // the table.
  if (slots_.empty()) return found;
  const std::uint32_t hash = index_hash(name).value();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask; slots_[at].line_plus_one != 0; at = (at + 1) & mask) {
    const std::size_t line = slots_[at].line_plus_one - 1;
    // Different names can share a hash, so the line's own text decides.
    if (slots_[at].hash == hash && starts_with_upper(lines.line(line), name)) found.push_back(line);
  }
  // Probe order need not be line order, and value takes the front as the first key line.
  std::sort(found.begin(), found.end());
  return found;
}

// The reference holds only until the next add or inserted line, which may reset the index.
const SettingsLines::Index& SettingsLines::index() const {
  if (index_) return *index_;
  // Made from Index{}: clang takes Index, whose members have initializers, for not
  // default-constructible where the optional is declared.
  Index& index = index_.emplace(Index{});
  for (std::size_t i = 0; i < size(); ++i) {
    const std::string_view text = line(i);
    if (is_header_line(text)) {
      index.headers.push_back(i);
    } else if (const auto hash = index_hash(text)) {
      index.keys.insert(static_cast<std::uint32_t>(i), *hash);
    }
  }
  return index;
}

std::optional<SettingsLines::Range> SettingsLines::section_range(std::string_view header) const {
  const std::vector<std::size_t>& headers = index().headers;
  const auto it = std::find_if(headers.begin(), headers.end(),
                               [&](std::size_t i) { return starts_with_upper(line(i), header); });
  if (it == headers.end()) return std::nullopt;
  return Range{*it + 1, std::next(it) == headers.end() ? size() : *std::next(it)};
}

std::vector<std::size_t> SettingsLines::key_lines(const Range& range, const std::string& prefix) const {
  std::vector<std::size_t> found;
  // A key that itself holds "=" cannot use the index, whose names stop at the first one. For
  // "X=B=" the first "=" gives 2 against a size of 4, so the section is scanned line by line.
  if (prefix.find('=') + 1 != prefix.size()) {
    for (std::size_t i = range.begin; i < range.end; ++i)
      if (starts_with_upper(line(i), prefix)) found.push_back(i);
    return found;
  }
  // The index covers the whole file, so lines of the same name in other sections are left out
  // here.
  for (const std::size_t i : index().keys.find(*this, prefix))
    if (i >= range.begin && i < range.end) found.push_back(i);
  return found;
}

std::optional<std::string> SettingsLines::value(std::string_view section, std::string_view key) const {
  const std::optional<Range> range = section_range(header_text(section));
  if (!range) return std::nullopt;
  const std::string prefix = key_prefix(key);
  const std::vector<std::size_t> found = key_lines(*range, prefix);
  if (found.empty()) return std::nullopt;
  return std::string(line(found.front()).substr(prefix.size()));
}

void SettingsLines::set(std::string_view section, std::string_view key, std::string_view value) {
  const std::string header = header_text(section);
  const std::string prefix = key_prefix(key);
  const std::string key_line = prefix + std::string(value);
  const std::optional<Range> range = section_range(header);
  if (!range) {
    add(header);
    add(key_line);
    return;
  }
  const std::vector<std::size_t> found = key_lines(*range, prefix);
  // A replaced line keeps its index name: it begins with the same prefix.
  for (std::size_t i : found) replace(i, key_line);
  if (!found.empty()) return;
  spans_.insert(spans_.begin() + static_cast<std::ptrdiff_t>(range->end), store(key_line));
  // size() already counts the new line. index_ is still set, because section_range built it above
  // and nothing since has dropped it. Elsewhere the insertion shifts later line numbers, and a key
  // holding "=" takes the plain reset as well.
  if (range->end + 1 == size() && prefix.find('=') + 1 == prefix.size()) {
    // Added at the end: no other line moved.
    index_->keys.insert(static_cast<std::uint32_t>(range->end), index_hash(prefix).value());
  } else {
    index_.reset();
  }
}

}  // namespace common
