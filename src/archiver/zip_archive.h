// The archive logic of PKZIP.EXE and PKUNZIP.EXE: standard ZIP archives (deflate)
// written entry after entry through minizip (pack_entries.h) and read through
// libzip, with every path a DOS path mapped by a dos::FileSystem. Entries carry bare DOS file names, converted from code page 850
// to UTF-8 (ASCII names stay plain ASCII, others get the ZIP UTF-8 flag).
//
// pack() is all or nothing: the new archive is written beside the old one and
// renamed into its place (archive_file.h), so a failure leaves the old archive (or
// none) and never a partial one. Both refuse an archive path holding a wildcard
// ("*" or "?"), which names no DOS file, before anything is read or written.
// unpack() writes each entry into a file of its own beside its target (unnamed,
// where the target does not exist yet) and puts it in the target's place, by a
// rename or by giving it the name, only after the data read back with a matching
// CRC and no larger than its header declares, so that no file of the entry's name
// is ever partial. It refuses an entry whose name is not a bare file name, holds a
// control character or a wildcard, names the archive itself (entry_name.h), has
// no code page 850 form (no DOS name holds it) or is longer than the host folder
// takes a file name, and refuses the whole archive, writing nothing, when its
// entries would take more than kMostUnpacked bytes or more than the destination's
// disk has free.
//
// Each entry carries its file's permission bits (external attributes made by
// Unix, as Info-ZIP writes them) and its modification time, in the DOS date and
// time and, to the second and free of time zones, in an extended timestamp
// field. unpack() gives the file what the entry holds (the permission bits of an
// entry made on Unix, the extended timestamp's time, else the DOS time) before
// it takes the target's place, where the host's file system can hold them; an
// entry without permission bits leaves the file the default of a new one.
//
// Both report each file on `out` and failures on `err` (UTF-8 texts, control
// characters escaped) and return the program's exit status: 0 when every file was
// handled, 1 when anything failed or was refused.
#pragma once

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/filesystem.h"

namespace archiver {

// The most all entries of one archive may unpack to: an archive that declares more
// is taken for a damaged or hostile one (a zip bomb), whatever room the disk has.
inline constexpr std::uint64_t kMostUnpacked = std::uint64_t{4} << 30;

// Adds the ordinary files that each DOS wildcard pattern designates to the archive,
// by bare name, deflated; creates the archive when missing and replaces entries of
// the same name (compared case-insensitively). The archive itself and its
// temporary files are never added, and temporaries of dead runs beside it are
// removed. Nothing matched at all is a failure (there is nothing to pack), and so
// are a file whose name unpack() would refuse and entries that would unpack to
// more than kMostUnpacked bytes in all.
int pack(const dos::FileSystem& fs, std::string_view archive,
         const std::vector<std::string>& patterns, std::ostream& out, std::ostream& err);

// Extracts every entry of the archive into the current DOS directory of `fs`,
// overwriting files of the same name (compared case-insensitively).
int unpack(dos::FileSystem& fs, std::string_view archive, std::ostream& out,
           std::ostream& err);

// What test() finds of an archive: the upper-cased DOS names of the entries that
// unpack() would put in place, and each failure with the entry's name ("" for
// the archive as a whole) and the text unpack() reports for it.
struct TestedArchive {
  std::set<std::string> clean;
  std::vector<std::pair<std::string, std::string>> failures;
};

// Reads the archive as unpack() into the DOS directory `folder` (ending in "\")
// would, writing nothing: the same refusals (of entry names, of the archive's
// own name, of the room the entries would take there), an entry whose name a
// folder there has, and every entry inflated with its CRC and its size checked.
TestedArchive test(const dos::FileSystem& fs, std::string_view archive, std::string_view folder);

}  // namespace archiver
