// The entries of the archive a pack makes, written one after the other: for
// each entry of the plan, the file it takes, deflated by the pool, or the old
// archive's entry of that place, copied as it is stored.
//
// A file's entry is recorded as Info-ZIP records one: its bare name (with the
// ZIP UTF-8 flag where it is not ASCII), made by Unix with the file's permission
// bits and the regular-file type in the upper 16 bits of the external
// attributes (the DOS read-only bit below where the owner may not write), and
// its modification time in the DOS date and time and, to the second and free of
// time zones, in an extended timestamp field, local and central. A kept entry
// keeps its name, flags, times, attributes, extra fields and comment; one that
// is encrypted or compressed otherwise than stored or deflated is refused.
#pragma once

#include <filesystem>

#include "archiver/entry_plan.h"
#include "archiver/file_list.h"
#include "archiver/parallel_deflate.h"
#include "archiver/zip_writer.h"

namespace archiver {

// Writes every entry of the plan and commits the archive; `old` is the host
// path of the archive the plan was made for, or empty for a new one. Throws
// Failure (failure.h) naming what failed, among it entries that would unpack to
// more than kMostUnpacked bytes in all; the old archive then stays as it was.
void write_entries(ZipWriter& writer, const EntryPlan& plan, ParallelDeflate& pool, const FileList& files,
                   const std::filesystem::path& old);

}  // namespace archiver
