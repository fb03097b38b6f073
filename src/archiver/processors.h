// How many processors the process may run on: those of its CPU affinity, so that
// a run confined by taskset or a container's CPU set starts that many threads.
#pragma once

namespace archiver {

// At least 1.
unsigned processors();

}  // namespace archiver
