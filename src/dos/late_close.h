// Closes file descriptors on a few background threads. Closing the last reference
// to a removed file frees its blocks, and that waits for any writing out of its
// data still under way (and, on a disk mounted to discard freed blocks, for the
// discard); a switch that replaces thousands of recently written files would
// otherwise wait for the disk at each one, and several threads let those waits
// overlap. Few descriptors wait at once (a hand-over waits for room), so a program
// that hands over thousands of them never runs out of descriptors. Every
// descriptor handed over is closed before the program's static objects are
// destroyed at its normal end; on any other end the system closes what is left.
#pragma once

namespace dos {

// Takes over `fd` and closes it soon, on a background thread.
void close_later(int fd);

}  // namespace dos
