// The copy core of both programs. A copy opens the source first (a source that
// cannot be opened leaves the destination as it is), writes into a temporary file
// beside the destination (hidden: "." + its name + ".$sw" and the writer's own
// suffix, replacement.h) and puts it in the destination's place only once every byte was
// copied, so a failed read or write leaves the old destination intact. The copy
// carries the source's permission bits and modification time, as it carries its
// bytes; run by root, it keeps the owner and group of the destination it
// replaces. A read-only destination fails (70) and is left untouched; one that
// names no file (a wildcard in its name, or a path ending in "\") fails (64)
// before anything is written, and move_file and link_file decline it. Failures
// are reported through ktomod1_file_error with the path concerned.
//
// A copy into a folder that nothing takes files from before all its copies are
// complete (a save's staging folder) can be written straight under its own name
// (CopyTarget::Fresh) where that name is free, which saves a rename per file; a
// failed copy removes what it wrote, so the folder never keeps a partial file.
// Where the name is taken, the copy replaces that file as usual.
//
// A file that is not needed any more after its copy, and whose data is written
// out already, can be moved instead (move_file): renamed into the destination's
// place where that leaves what the binary copy would.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string_view>

#include "common/runtime.h"

namespace common {

enum class CopyKind {
  Binary,         // blocks of 30000 bytes, then the rest, each copied by the system where it can
  DropGroupLines  // text lines, without those whose first five characters are "group"
};

enum class CopyTarget {
  Replace,     // beside the destination, renamed into its place once complete
  Fresh,       // under the destination's own name where it is free (see above)
  ReplaceOwn   // as Replace, also over a read-only destination: a file of the
               // program's own, such as a saved copy given a file of its own
};

// Returns 0, or the error code of the failure.
int copy_file(Runtime& rt, std::string_view source, std::string_view destination, CopyKind kind,
              CopyTarget target = CopyTarget::Replace);

// Puts `source` in the place of `destination` by renaming it, on one drive and
// one host file system only, and only where the copy would have succeeded and
// left the same: `source` an ordinary file (no link) with no mode bits beyond
// the permission bits that the copy carries, `destination` writable. Run by
// root, the file first takes the owner and group of the regular file it
// replaces. Returns false, having changed and reported nothing, wherever it
// does not move (the system refusing the rename included): the caller copies.
bool move_file(Runtime& rt, std::string_view source, std::string_view destination);

// Gives `source` the second name `destination` (a hard link) in place of a copy
// that nothing writes through while both names stand: a compressed save's staged
// copies, packed and then deleted, or a plain save's copies of files that its
// restore replaces with new ones (`only_if`, given the source's lstat(2), tells
// which). On one drive and one host file system, and only where every reader
// finds there what the copy would give: `source` an ordinary file (no link) with
// no mode bits beyond the permission bits, `destination` free. Returns false,
// having changed and reported nothing, wherever it does not link: the caller
// copies.
bool link_file(Runtime& rt, std::string_view source, std::string_view destination,
               const std::function<bool(const struct stat&)>& only_if = nullptr);

// Whether a line is a group line of Program Manager's settings file.
bool is_group_line(std::string_view line);

}  // namespace common
