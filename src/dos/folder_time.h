// The modification times of host folders, as the kept folder names and listings
// use them: a folder's names or listing are trusted to show every later change by
// another program in its modification time only once the folder has kept still
// longer than the coarsest step of a host file system's clock (FAT keeps times to
// 2 s), with a margin.
#pragma once

#include <time.h>

namespace dos {

// Whether two modification times are the same to the nanosecond.
bool same_time(const timespec& a, const timespec& b);

// Whether a folder last changed at `mtime` has kept still long enough by now.
bool settled_since(const timespec& mtime);

}  // namespace dos
