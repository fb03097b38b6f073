// The shapes of drive the benchmark measures. Each is laid out from a count of
// its unit (files, include entries or groups); the benchmark measures every
// shape at its count and at four times that.
//
//   mixed    files of 1 KB to 1 MB (about 95 KB on average) in one folder, one entry
//   tiny     files of 100 bytes in one folder, one entry
//   big      files of 200 MiB in one folder, one entry
//   deep     include entries, each naming a folder 10 levels down that holds 10
//            files of 1 KB to 1 MB; folders and files are lower case on the host,
//            capitals in the entries
//   entries  include entries over one folder of 10 files per entry (1 to 16 KB),
//            each entry's wildcard naming its own 10
//   groups   Program Manager groups listed in progman.ini, saved through the
//            include list's Progman setting (no include entries)
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "drive_files.h"

namespace bench {

struct Layout {
  std::vector<DriveFile> files;      // every file a save takes, in no particular order
  std::vector<std::string> entries;  // the global include list's P values
  bool progman = false;              // the files are group files listed in progman.ini
};

struct Shape {
  std::string name;
  std::string unit;   // what the count counts
  std::size_t count;  // the smaller count measured by default
  Layout (*layout)(std::size_t count);
};

const std::vector<Shape>& shapes();

}  // namespace bench
