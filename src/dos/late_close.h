// Closes file descriptors on a background thread. Closing the last reference to
// a removed file frees its blocks, and that waits for any writing out of its data
// still under way; a switch that replaces thousands of recently written files
// would otherwise wait for the disk at each one. Few descriptors wait at once (a
// hand-over waits for room), so a program that hands over thousands of them never
// runs out of descriptors. Every descriptor handed over is
// closed before the program's static objects are destroyed at its normal end; on
// any other end the system closes what is left.
#pragma once

namespace dos {

// Takes over `fd` and closes it soon, on the background thread.
void close_later(int fd);

}  // namespace dos
