/*
 * Picks a stored name that is free or already belongs to the same source: name_for tries the given
 * name, then numbered ones, looking each up with slot_of, and take records a new one.
 */
#include "starter/stored_names.h"

#include <algorithm>
#include <functional>

#include "dos/cp850.h"

namespace starter {

namespace {

// Name number n of `name`: the stem with "~" + n, then the extension.
std::string numbered(std::string_view name, int n) {
  // Only the last dot counts, so A.B.TXT gives A.B~2.TXT; without a dot, npos makes the stem the
  // whole name.
  const std::size_t dot = name.find_last_of('.');
  const std::string_view stem = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
  return std::string(stem) + "~" + std::to_string(n) + std::string(extension);
}

}  // namespace

std::string StoredNames::name_for(std::string_view name, std::string_view source) {
  std::string candidate(name);
  for (int n = 2;; ++n) {
    const std::string upper = dos::upper(candidate);
    // No slots exist before the first take, and slot_of needs at least one.
    const std::uint32_t at = slots_.empty() ? 0 : slots_[slot_of(upper)];
    if (at == 0) {
      take(upper, source);
      return candidate;
    }
    if (source_of(taken_[at - 1]) == source) return candidate;
    candidate = numbered(name, n);
  }
}

std::size_t StoredNames::slot_of(std::string_view upper) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = std::hash<std::string_view>()(upper) & mask;
  while (slots_[i] != 0 && name_of(taken_[slots_[i] - 1]) != upper) i = (i + 1) & mask;
  return i;
}

void StoredNames::take(std::string_view upper, std::string_view source) {
  taken_.push_back({static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(upper.size()),
                    static_cast<std::uint32_t>(source.size())});
  text_.append(upper).append(source);
  // At most half the slots are taken: a look-up probes a slot or two.
  if (2 * taken_.size() > slots_.size()) {
    // The ninth name (2 * 9 > 16) doubles 16 slots to 32; sizes stay powers of two, as slot_of's
    // mask needs.
    slots_.assign(std::max<std::size_t>(16, 2 * slots_.size()), 0);
    // The newest name is placed below.
    for (std::uint32_t k = 0; k + 1 < taken_.size(); ++k) slots_[slot_of(name_of(taken_[k]))] = k + 1;
  }
  slots_[slot_of(upper)] = static_cast<std::uint32_t>(taken_.size());
}

}  // namespace starter
