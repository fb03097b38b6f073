/*
 * Collects upper-cased names in one text with a span for each, and sorts the spans at the first
 * look-up after an add, so that equal names stand side by side.
 */
#include "starter/name_set.h"

#include <algorithm>

#include "dos/cp850.h"

namespace starter {

void NameSet::add(std::string_view name) {
  const std::string key = dos::upper(name);
  // Taken before the text grows: the old size is where the new name starts.
  names_.push_back({static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(key.size())});
  text_ += key;
  sorted_ = false;
}

bool NameSet::contains(std::string_view name) const {
  sort();
  const std::string key = dos::upper(name);
  const auto it = std::lower_bound(names_.begin(), names_.end(), key,
                                   [&](const Span& s, std::string_view k) { return upper(s) < k; });
  // lower_bound may stop at a greater name.
  return it != names_.end() && upper(*it) == key;
}

bool NameSet::has_twice() const {
  sort();
  return std::adjacent_find(names_.begin(), names_.end(), [&](const Span& a, const Span& b) {
           return upper(a) == upper(b);
         }) != names_.end();
}

void NameSet::sort() const {
  if (sorted_) return;
  std::sort(names_.begin(), names_.end(), [&](const Span& a, const Span& b) { return upper(a) < upper(b); });
  sorted_ = true;
}

}  // namespace starter
