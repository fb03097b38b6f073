/*
 * Makes random names from a stem and recognises them later. Both functions take the tag's
 * characters and length from the same two constants, so a name that one makes passes the other.
 */
#include "archiver/temp_name.h"

#include <algorithm>
#include <random>

namespace archiver {
namespace {

constexpr std::string_view kTagChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::size_t kTagLength = 6;

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_folded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return fold(x) == fold(y); });
}

}  // namespace

std::string temp_name(std::string_view stem) {
  // Each thread seeds its own generator on its first call, so concurrent callers share no state.
  thread_local std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<std::size_t> pick(0, kTagChars.size() - 1);
  std::string name = "." + std::string(stem) + "-";
  for (std::size_t i = 0; i < kTagLength; ++i) name += kTagChars[pick(random)];
  return name;
}

bool is_temp_name(std::string_view stem, std::string_view name) {
  const std::size_t prefix = 1 + stem.size() + 1;
  // The length test comes first and keeps both index reads inside the name: stem "PKUNZIP" gives
  // prefix 9 and needs 15 characters.
  if (name.size() != prefix + kTagLength || name.front() != '.' || name[prefix - 1] != '-') return false;
  if (!same_folded(name.substr(1, stem.size()), stem)) return false;
  const std::string_view tag = name.substr(prefix);
  return std::all_of(tag.begin(), tag.end(),
                     [](char c) { return kTagChars.find(c) != std::string_view::npos; });
}

}  // namespace archiver
