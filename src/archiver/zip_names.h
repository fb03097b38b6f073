// The entry names of a ZIP archive, read one central directory record at a time
// through minizip, for a program that only asks which names an archive holds:
// it neither loads libzip (and the crypto library libzip brings, which costs
// each process start about two milliseconds) nor holds the table of every
// entry at once.
//
// Each name comes in UTF-8 as libzip's guess of the stored encoding gives it
// (zip_entries.h), so that both readers name an entry alike: the Unicode path
// of an Info-ZIP extra field (0x7075) that belongs to the stored name; else a
// stored name that is 7-bit or valid UTF-8 (as a name flagged as UTF-8 must be)
// as it is; else the stored name read as code page 437. One difference:
// control characters stay themselves where libzip shows them as CP437
// pictures; no DOS file name holds either.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace archiver {

// Calls `visit` with each entry's name, in the order of the central directory.
// False when the archive cannot be opened or read to its last record, or a name
// flagged as UTF-8 is not (libzip refuses to open such an archive); `visit` may
// have seen some names by then. An archive that is nothing but an end record
// (no entries, nothing before it) is not read either: minizip looks for that
// record after the file's first byte.
bool each_stored_name(const std::filesystem::path& host, const std::function<void(std::string_view)>& visit);

}  // namespace archiver
