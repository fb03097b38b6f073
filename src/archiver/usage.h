// What `PKZIP.EXE --help` and `PKUNZIP.EXE --help` write.
#pragma once

#include <string_view>

namespace archiver {

// A raw string, so the backslashes of the sample path print as written. The 4 GiB is plain text
// here and in the text below, while unpack() tests kMostUnpacked: change them together. Status 2
// comes from main() alone, for fewer than two arguments.
inline constexpr std::string_view kPkzipUsage =
    R"(usage: PKZIP.EXE archive pattern...
       PKZIP.EXE --help | -h | --version | -V

Packs the ordinary files that the DOS patterns (C:\SWAPDESK\SWD1\*.*)
designate into the ZIP archive (deflate), creating it when missing. An existing
archive keeps its other entries: each file replaces the entry of its name
(case ignored), so delete the archive first to leave out a file deleted since.
The updated archive takes the place of the old one only once it holds every
file.

Environment:
  SWD_DRIVE_<L>  host folder of drive L: (A to Z); a drive without one does not
                 exist

Exit status:
  0  the archive, holding every file, is in place
  1  anything failed (an archive name with a wildcard, * or ?, nothing to
     pack, a file that cannot be read or whose name an archive may not hold,
     entries that would unpack to more than 4 GiB, which PKUNZIP.EXE refuses,
     an archive that cannot be read or written); the old archive (or none) is
     left as it was
  2  a bad command line
)";

// Status 1 does not mean that nothing was written: unpack() reports a refused or damaged entry and
// goes on with the others, while a wildcard, an archive that cannot be opened or a lack of room
// ends it before the first write. The free space is compared with sizes rounded up to whole
// blocks, so a 1-byte entry counts as 4096 bytes where blocks are that large.
inline constexpr std::string_view kPkunzipUsage =
    R"(usage: PKUNZIP.EXE -o archive
       PKUNZIP.EXE --help | -h | --version | -V

Extracts every entry of the ZIP archive into the current directory, which must
lie on a mapped drive, overwriting without asking.

Environment:
  SWD_DRIVE_<L>  host folder of drive L: (A to Z); a drive without one does not
                 exist

Exit status:
  0  every entry was written
  1  anything failed: an archive name with a wildcard (* or ?), the archive
     missing, unreadable, damaged or truncated, an entry with a bad CRC or one
     that inflates beyond its declared size, an entry that cannot be written,
     an entry refused for its name (control characters, a wildcard, a path,
     the archive's own name, no code page 850 form, longer than the folder
     takes), or the whole archive refused for the room it would take (more
     than 4 GiB, or more than the free space)
  2  a bad command line
)";

}  // namespace archiver
