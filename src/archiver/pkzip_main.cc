// PKZIP.EXE archive pattern...: packs the ordinary files that the DOS patterns
// designate into the archive; DOS paths are mapped through SWD_DRIVE_*.
#include <malloc.h>

#include <iostream>
#include <string>
#include <vector>

#include "archiver/parallel_deflate.h"
#include "archiver/zip_archive.h"
#include "dos/cp850.h"
#include "dos/environment.h"
#include "dos/error.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: PKZIP.EXE archive pattern...\n";
    return 2;
  }
  // One heap for the deflating threads too, and their blocks of deflated data
  // mapped on their own: freed blocks go back to the system instead of staying
  // between the small allocations of later entries.
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(archiver::ParallelDeflate::kBlock));
  std::vector<std::string> patterns;
  for (int i = 2; i < argc; ++i) patterns.push_back(dos::from_utf8(argv[i]));
  try {
    dos::HostEnvironment env;
    dos::FileSystem fs(env);
    return archiver::pack(fs, dos::from_utf8(argv[1]), patterns, std::cout, std::cerr);
  } catch (const dos::Error& e) {
    std::cerr << "PKZIP: " << dos::error_text(e.code()) << '\n';
    return 1;
  }
}
