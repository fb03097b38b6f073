// Where each file of a pack goes in the archive, worked out before any is
// added: into the entry of the same name that the archive holds or that an
// earlier file of the list makes (names compared as libzip's ZIP_FL_NOCASE
// compares them, ASCII letters folded, the first of equal names in the archive
// taken), else into a new entry after the archive's, numbered in the list's
// order. A file whose entry a later file takes over is never read; the others
// are read when the archive is written, in the order of their entries.
#pragma once

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archiver/file_list.h"

namespace archiver {

class EntryPlan {
 public:
  // An entry of the archive that stays as it is.
  static constexpr std::uint32_t kKept = UINT32_MAX;

  // The plan for the files going into the archive `za`, or into a new one
  // where `za` is null.
  EntryPlan(zip_t* za, const FileList& files);

  // The entries of the new archive in their order, the archive's first: the
  // file that each one takes, or kKept.
  std::vector<std::uint32_t> files_by_entry() const;
  // The files read when the archive is written, in the order read.
  std::vector<std::uint32_t> read_order() const;

 private:
  zip_uint64_t existing_;              // the entries the archive holds
  std::vector<std::uint32_t> entries_;  // each file's
  std::vector<std::uint32_t> makers_;  // the file that makes each new entry
};

}  // namespace archiver
