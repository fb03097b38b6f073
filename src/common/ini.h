// Settings files in the .INI syntax. Each call gives what a scan of the file from
// its first line gives: the parsed lines of recent files are kept with the file's
// identity and used only while it is unchanged. Section headers and key lines are
// matched in column 1, case-insensitively, without blanks; the first matching
// section and key win; values come back exactly as stored. A write rewrites the
// whole file through a temporary file (the path with its last three characters
// replaced by "new", then the writer's own suffix: KTOSWD.new.4711.0, see
// replacement.h) that takes the file's place in one atomic rename; every line
// but the key's keeps its bytes, and written lines end in CR LF. The new file
// keeps the old one's permission bits (run by root, also its owner and group), so
// a private settings file stays private. An update of a file the user may not
// write (70), or that cannot read the existing file, or create or write the
// temporary file, is reported through the file-error report and abandoned: the
// file keeps its content and mode and no temporary file stays behind.
//
// Each lookup leaves its value in rt.ini.value_buffer (cut to the program's limit)
// and its stored length in rt.ini.value_length.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/runtime.h"

namespace common {

// The value as text (at most the program's limit); empty when not found.
std::string ini_getini_str(Runtime& rt, std::string_view section, std::string_view key,
                           std::string_view path);

// The value whole, whatever the program's limit, for values the program wrote
// itself and must read back exactly (the names and places of a file list);
// empty when not found.
std::string ini_getini_whole(Runtime& rt, std::string_view section, std::string_view key,
                             std::string_view path);

// The values of `keys` in the section, each whole as above, from one scan of
// the file (the entries of a file list, read together); the last key's value
// is left in the value buffer.
std::vector<std::string> ini_getini_whole_keys(Runtime& rt, std::string_view section,
                                               std::span<const std::string> keys, std::string_view path);

// The value read as a number and rounded (halves to even) to 16 bits when it is
// present and not empty; otherwise the default. A number outside the 16-bit
// range gives -32768 or 32767.
std::int16_t ini_getini_val(Runtime& rt, std::string_view section, std::string_view key,
                            std::int16_t default_value, std::string_view path);

// Writes key = value into the section, adding the key or the section as needed.
// A value is one line: it is written up to its first carriage return or line feed.
void ini_writeini_val(Runtime& rt, std::string_view section, std::string_view key,
                      std::string_view value, std::string_view path);

// Holds the updates of one settings file in memory while it lives, for a run of
// many updates to one file (a save adds two or three keys to its file list per
// copied file). Writes and lookups of that file use the held lines; the file is
// rewritten, whole and in the same way as by one write, only when the held lines
// are put in place: by finish(), by the end of the hold, and by
// ini_put_held_in_place, which the error dialogs run before they wait and the
// program end runs first. So a person or another program looking at the file at
// any of those moments sees exactly what the writes one by one would have left.
// A rewrite that fails is reported as a write's failure and abandoned: the file
// keeps its content and the updates held until then are dropped. One file is held
// at a time; the hold only changes when the writes reach the disk.
class HeldSettingsFile {
 public:
  HeldSettingsFile(Runtime& rt, std::string_view path);
  HeldSettingsFile(const HeldSettingsFile&) = delete;
  HeldSettingsFile& operator=(const HeldSettingsFile&) = delete;
  // Puts the held lines in place; a failure here goes unreported.
  ~HeldSettingsFile();

  // Puts the held lines in place, reporting a failure, and ends the hold.
  void finish();

 private:
  Runtime& rt_;
  std::unique_ptr<HeldLines> held_;
};

// 0 when the settings file can be read whole or does not exist at all; otherwise
// the code of what stands in the way (a directory or a fifo in its place 75, no
// read permission 70, a read error). A lookup in such a file gives only defaults,
// so a caller that must not act on defaults asks this first.
int ini_unreadable_code(Runtime& rt, std::string_view path);

// Puts the lines of the held file in place now, if it has unwritten changes.
void ini_put_held_in_place(Runtime& rt);

// Drops the lines kept of recent files, for a step about to need the memory;
// a file is read again when it is next asked for. Held writes stay held.
void ini_forget_kept_lines();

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
