// Saved copies that are second names of the files they were saved from. A plain
// save whose restore follows stages a Windows file as a hard link instead of a
// copy where the restore will put a new file in that file's place: the restore
// writes every file it puts in place anew and renames it in, so once it has
// replaced the Windows file the saved copy is the only name of the old one, as a
// copy would have been, and the save wrote no data.
//
// Until then the two names share one file, and a change to the Windows file
// would reach the saved copy. The switch therefore keeps the journal from the
// save's commit on until its restore is recorded, and wherever a restore ends
// without replacing every file of its list, and wherever the next run completes
// a cut-off switch, the source's saved copies that still share their file get a
// file of their own (separate_shared_copies).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "common/runtime.h"
#include "starter/archive.h"

namespace starter {

// The files that a restore of a configuration puts new files in the place of:
// the destinations of its file list as they are found now, by device and inode.
class ReplacedFiles {
 public:
  // The destinations of `target`'s file list; an entry that cannot be read or
  // found, or that is no ordinary file, adds nothing.
  static ReplacedFiles of(common::Runtime& rt, const WorkingConfig& target);

  // Whether the file with lstat(2) `st` is one of them.
  bool contains(const struct stat& st) const;
  bool empty() const { return ids_.empty(); }

 private:
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ids_;  // sorted (device, inode)
};

// Gives every saved copy of `saved` that is still the same file as the place its
// file list names a file of its own: a copy beside it, renamed into its place.
// Each failure is reported as a copy's is, and the others go on; false when one
// failed.
bool separate_shared_copies(common::Runtime& rt, const WorkingConfig& saved);

}  // namespace starter
