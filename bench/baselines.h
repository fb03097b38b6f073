// The baselines of the switch benchmark: the file work of a switch (a save of the
// drive's files, a restore of configuration 2's) done by common tools on their own
// copy of configuration 2, kept beside the drive's files in BASELINE/. Uncompressed:
// cp, and rsync -a; compressed: Info-ZIP zip and unzip at level 6, and tar piped
// through pigz -6. Each ends with the flush the starter ends with: a syncfs of the
// drive's file system.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bench_drive.h"

namespace bench {

class Baselines {
 public:
  // Makes the baselines' own copy of configuration 2 (packed, when compressed).
  Baselines(const BenchDrive& drive, bool compressed);

  // The baselines' names, in the order run() takes them.
  std::vector<std::string> names() const;
  // Clears what baseline `which` saved the last time; not part of its time.
  void clear(std::size_t which) const;
  // The seconds of one save, one restore and the flush by baseline `which`.
  double run(std::size_t which) const;

 private:
  double save_and_restore(std::size_t which) const;
  std::vector<std::string> with_files(std::vector<std::string> args) const;

  const BenchDrive& drive_;
  bool compressed_;
  std::filesystem::path base_;
};

// Writes out the file system that holds `folder`, as the starter does before it
// ends; the seconds that took.
double flush(const std::filesystem::path& folder);

}  // namespace bench
