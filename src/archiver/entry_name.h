// The names of archive entries: which ones PKZIP writes and PKUNZIP accepts, and
// how any name is shown. An entry is a bare file name (no folder, drive or
// absolute path, so it lands in the current directory) without control
// characters (bytes below 0x20 and 0x7f), which no DOS file name holds and which
// would garble the report lines that show it, and without a wildcard ("*" or
// "?"), which no DOS file name holds either and which the host would take as
// part of the name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace archiver {

// Whether a name (UTF-8, as stored) is a bare file name: not empty, not "." or
// "..", without "/", "\" or ":".
bool is_bare_name(std::string_view entry);

// Whether a name or path holds a DOS wildcard, "*" or "?".
bool has_wildcard(std::string_view name);

// Why the entry name is refused ("holds control characters", "not a bare file
// name", "holds a wildcard (* or ?)"), or nothing for a name that may be written.
std::optional<std::string> name_refusal(std::string_view entry);

// Whether every byte of a name is 7-bit ASCII: such a name reads the same in
// every code page, and needs no UTF-8 flag.
bool is_ascii(std::string_view name);

}  // namespace archiver
