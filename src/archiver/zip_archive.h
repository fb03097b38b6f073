// The archive logic of PKZIP.EXE and PKUNZIP.EXE: standard ZIP archives (deflate)
// written and read through libzip, with every path a DOS path mapped by a
// dos::FileSystem. Entries carry bare DOS file names, converted from code page 850
// to UTF-8 (ASCII names stay plain ASCII, others get the ZIP UTF-8 flag).
//
// pack() is all or nothing: the new archive is written beside the old one and
// renamed into its place, so a failure leaves the old archive (or none) and never
// a partial one. unpack() writes each entry into a temporary file in the current
// directory and renames it over its target only after the data read back with a
// matching CRC; an entry whose name is not a bare file name is refused.
//
// Both report each file on `out` and failures on `err` (UTF-8 texts) and return
// the program's exit status: 0 when every file was handled, 1 otherwise.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "dos/filesystem.h"

namespace archiver {

// Adds the ordinary files that each DOS wildcard pattern designates to the archive,
// by bare name, deflated; creates the archive when missing and replaces entries of
// the same name (compared case-insensitively). The archive itself is never added.
// Nothing matched at all is a failure (there is nothing to pack).
int pack(const dos::FileSystem& fs, std::string_view archive,
         const std::vector<std::string>& patterns, std::ostream& out, std::ostream& err);

// Extracts every entry of the archive into the current DOS directory of `fs`,
// overwriting files of the same name (compared case-insensitively).
int unpack(dos::FileSystem& fs, std::string_view archive, std::ostream& out,
           std::ostream& err);

// Whether an entry name (UTF-8, as stored) is a bare file name: not empty, not "."
// or "..", without "/", "\" or ":" (so no folder, drive or absolute path).
bool is_bare_name(std::string_view entry);

}  // namespace archiver
