/*
 * Looks variables up in the process environment or in a map; an unset variable gives nullopt,
 * unlike one set to an empty text.
 */
#include "dos/environment.h"

#include <cstdlib>

#include "dos/cp850.h"

namespace dos {

std::optional<std::string> HostEnvironment::get(std::string_view name) const {
  const char* value = std::getenv(to_utf8(name).c_str());
  if (value == nullptr) return std::nullopt;
  return from_utf8(value);
}

std::optional<std::string> MapEnvironment::get(std::string_view name) const {
  auto it = vars_.find(name);
  if (it == vars_.end()) return std::nullopt;
  return it->second;
}

}  // namespace dos
