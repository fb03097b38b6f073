#include "dos/name_table.h"

#include <functional>
#include <limits>

namespace dos {
namespace {

constexpr std::size_t kMinSlots = 8;

std::size_t hash_of(std::string_view key) { return std::hash<std::string_view>()(key); }

// The number of slots that hold `entries` at most half full.
std::size_t slots_for(std::size_t entries) {
  std::size_t slots = kMinSlots;
  while (slots < 2 * entries) slots *= 2;
  return slots;
}

}  // namespace

template <typename Visit>
void NameTable::each_under(std::string_view key, Visit visit) const {
  if (slots_.empty()) return;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash_of(key) & mask; slots_[i] != 0; i = (i + 1) & mask) {
    const Entry& e = entries_[slots_[i] - 1];
    if (e.host_size != 0 && key_of(e) == key && visit(host_of(e))) return;
  }
}

void NameTable::insert(std::string_view key, std::string_view host) {
  constexpr std::size_t kMaxSize = std::numeric_limits<std::uint16_t>::max();
  if (host.empty() || key.size() > kMaxSize || host.size() > kMaxSize) return;
  bool kept = false;
  each_under(key, [&](std::string_view h) { return kept = h == host; });
  if (kept) return;
  if (2 * (entries_.size() + 1) > slots_.size()) rebuild(slots_for(entries_.size() - erased_ + 1));
  const auto index = static_cast<std::uint32_t>(entries_.size());
  entries_.push_back({static_cast<std::uint32_t>(text_.size()), static_cast<std::uint16_t>(key.size()),
                      static_cast<std::uint16_t>(host.size())});
  text_.append(key).append(host);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash_of(key) & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = index + 1;
}

void NameTable::erase(std::string_view key, std::string_view host) {
  if (slots_.empty()) return;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash_of(key) & mask; slots_[i] != 0; i = (i + 1) & mask) {
    Entry& e = entries_[slots_[i] - 1];
    if (e.host_size == 0 || key_of(e) != key || host_of(e) != host) continue;
    // The entry put in last (a temporary file made and renamed away at once)
    // leaves for good: it took the first free slot of its run, after every
    // entry there, so emptying its slot leaves every other entry found. Others
    // still take their slots; once they are the most, the index is built again
    // without them.
    if (slots_[i] == entries_.size()) {
      text_.resize(e.offset);
      entries_.pop_back();
      slots_[i] = 0;
      return;
    }
    e.host_size = 0;
    ++erased_;
    if (2 * erased_ > entries_.size()) rebuild(slots_for(entries_.size() - erased_));
    return;
  }
}

std::string_view NameTable::find(std::string_view key, std::string_view preferred) const {
  std::string_view first;
  each_under(key, [&](std::string_view host) {
    if (host == preferred) {
      first = host;
      return true;
    }
    if (first.empty() || host < first) first = host;
    return false;
  });
  return first;
}

void NameTable::shrink() {
  text_.shrink_to_fit();
  entries_.shrink_to_fit();
}

std::size_t NameTable::bytes() const {
  return sizeof(*this) + text_.capacity() + entries_.capacity() * sizeof(Entry) +
         slots_.capacity() * sizeof(std::uint32_t);
}

void NameTable::rebuild(std::size_t slots) {
  // Without erased entries, the names stay where they are and only the index
  // grows: a folder filled one name at a time is not copied at each growth.
  if (erased_ != 0) {
    std::string text;
    std::vector<Entry> entries;
    entries.reserve(entries_.size() - erased_);
    for (const Entry& e : entries_) {
      if (e.host_size == 0) continue;
      entries.push_back({static_cast<std::uint32_t>(text.size()), e.key_size, e.host_size});
      text.append(key_of(e)).append(host_of(e));
    }
    text_ = std::move(text);
    entries_ = std::move(entries);
    erased_ = 0;
  }
  slots_.assign(slots, 0);
  const std::size_t mask = slots - 1;
  for (std::size_t index = 0; index < entries_.size(); ++index) {
    std::size_t i = hash_of(key_of(entries_[index])) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = static_cast<std::uint32_t>(index + 1);
  }
}

}  // namespace dos
