/*
 * Tests entry names byte by byte; name_refusal combines the control, bare-name and wildcard tests
 * and gives the first reason that applies.
 */
#include "archiver/entry_name.h"

#include <algorithm>

namespace archiver {
namespace {

// Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass as below 0x20 without
// the cast.
bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

}  // namespace

bool is_bare_name(std::string_view entry) {
  return !entry.empty() && entry != "." && entry != ".." &&
         entry.find_first_of("/\\:") == std::string_view::npos;
}

bool has_wildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

std::optional<std::string> name_refusal(std::string_view entry) {
  if (std::any_of(entry.begin(), entry.end(), is_control)) return "holds control characters";
  if (!is_bare_name(entry)) return "not a bare file name";
  if (has_wildcard(entry)) return "holds a wildcard (* or ?)";
  return std::nullopt;
}

bool is_ascii(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace archiver
