// Settings files in the .INI syntax. Each call opens the file, scans it from its
// first line and closes it; nothing is cached. Section headers and key lines are
// matched in column 1, case-insensitively, without blanks; the first matching
// section and key win; values come back exactly as stored. A write rewrites the
// whole file through a temporary file (the path with its last three characters
// replaced by "new") that takes the file's place in one atomic rename; every line
// but the key's keeps its bytes, and written lines end in CR LF. An update that
// cannot read the existing file, or create or write the temporary file, is
// reported through the file-error report and abandoned: the file keeps its
// content and no temporary file stays behind.
//
// Each lookup leaves its value in rt.ini.value_buffer (cut to the program's limit)
// and its stored length in rt.ini.value_length.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/runtime.h"

namespace common {

// The value as text (at most the program's limit); empty when not found.
std::string ini_getini_str(Runtime& rt, std::string_view section, std::string_view key,
                           std::string_view path);

// The value read as a number and rounded (halves to even) to 16 bits when it is
// present and not empty; otherwise the default. A number outside the 16-bit
// range gives -32768 or 32767.
std::int16_t ini_getini_val(Runtime& rt, std::string_view section, std::string_view key,
                            std::int16_t default_value, std::string_view path);

// Writes key = value into the section, adding the key or the section as needed.
// A value is one line: it is written up to its first carriage return or line feed.
void ini_writeini_val(Runtime& rt, std::string_view section, std::string_view key,
                      std::string_view value, std::string_view path);

// The inner routines: the lookup scan (returns the stored length, 0 when not
// found) and the rewrite.
std::int64_t ini_read_ini(Runtime& rt, std::string_view section, std::string_view key,
                          std::string_view path);
void ini_write_ini(Runtime& rt, std::string_view section, std::string_view key,
                   std::string_view value, std::string_view path);

// The number reading of settings and command strings: sign, digits, point,
// exponent, up to the first character that cannot continue a number; 0 for a
// text without a number. Blanks, tabs and line feeds are passed over wherever
// they stand, before the number and inside it ("1 00" reads as 100).
double read_number(std::string_view text);
// Rounds to the nearest integer, halves to even (the default rounding mode).
double round_half_even(double value);

}  // namespace common
