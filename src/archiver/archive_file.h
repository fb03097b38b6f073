// The archive file as PKZIP opens it: a libzip source over the host file that
// reads the archive as it is and writes its replacement into a temporary file
// beside it, named "." + archive name + ".PKZIP-" + six random characters
// (temp_name.h), which is renamed over the archive only when libzip commits the
// new archive, every byte of it written. A failure, or a run killed part-way,
// leaves the old archive (or none) and never a partial one in its place.
//
// The temporary file is locked (flock) while its run lives, so that a later run
// can tell a temporary of a dead run, which it removes, from one in use.
#pragma once

#include <zip.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace archiver {

// A source for zip_open_from_source(), or nullptr with `error` set.
zip_source_t* archive_source(const std::filesystem::path& archive, zip_error_t* error);

// Whether a host name in the archive's folder is a temporary of that archive.
bool is_archive_temp(const std::filesystem::path& archive, std::string_view name);

// Removes the temporaries of the archive that no living run holds.
void remove_stale_temps(const std::filesystem::path& archive);

}  // namespace archiver
