#include "starter/stored_names.h"

#include "dos/cp850.h"

namespace starter {

namespace {

// Name number n of `name`: the stem with "~" + n, then the extension.
std::string numbered(std::string_view name, int n) {
  const std::size_t dot = name.find_last_of('.');
  const std::string_view stem = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
  return std::string(stem) + "~" + std::to_string(n) + std::string(extension);
}

}  // namespace

std::string StoredNames::name_for(std::string_view name, std::string_view source) {
  std::string candidate(name);
  for (int n = 2;; ++n) {
    const auto [at, fresh] = sources_.try_emplace(dos::upper(candidate), source);
    if (fresh || at->second == source) return candidate;
    candidate = numbered(name, n);
  }
}

}  // namespace starter
