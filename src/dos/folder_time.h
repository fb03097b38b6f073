// The modification times of host folders, as the kept folder names and listings
// use them: a folder's names or listing are trusted to show every later change by
// another program in its modification time only once the folder has kept still
// longer than one step of the file system's clock, with a margin. A time in whole
// seconds may come from a file system that keeps no finer times (FAT keeps times
// to 2 s): such a folder must keep still for 3 s. A time with a fraction of a
// second comes from one that keeps fine times, stepping with the system's clock
// tick of a few milliseconds: 100 ms do.
#pragma once

#include <time.h>

namespace dos {

// Whether two modification times are the same to the nanosecond.
bool same_time(const timespec& a, const timespec& b);

// Whether a folder last changed at `mtime` has kept still long enough by now.
bool settled_since(const timespec& mtime);

}  // namespace dos
