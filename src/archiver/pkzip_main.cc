// PKZIP.EXE archive pattern...: packs the ordinary files that the DOS patterns
// designate into the archive, keeping its entries of other names (pack() in
// zip_archive.h); DOS paths are mapped through SWD_DRIVE_*.
// Exit status: 0 when the archive, holding every file, is in place; 1 when
// anything failed (an archive name with a wildcard, nothing to pack, a file
// that cannot be read or whose name an archive may not hold, entries that would
// unpack to more than PKUNZIP.EXE takes, an archive that cannot be read or
// written), in which case the old archive (or none) is left as it was; 2 for a
// bad command line.
#include <malloc.h>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "archiver/usage.h"
#include "archiver/zip_archive.h"
#include "common/help.h"
#include "dos/cp850.h"
#include "dos/environment.h"
#include "dos/error.h"
#include "dos/time_zone.h"

int main(int argc, char** argv) {
  dos::pin_time_zone();
  if (const auto status = common::answer_help(argc, argv, "PKZIP.EXE", archiver::kPkzipUsage, std::cout))
    return *status;
  if (argc < 3) {
    std::cerr << "usage: PKZIP.EXE archive pattern...\n";
    return 2;
  }
  // One heap for the deflating threads too: the blocks they deflate are freed
  // by the thread that writes the archive, and a heap per thread would keep what
  // each one freed.
  mallopt(M_ARENA_MAX, 1);
  const dos::Arguments given = dos::exact_arguments(argc, argv);
  if (given.unconvertible != 0) {
    std::cerr << "PKZIP: " << dos::unconvertible_argument_text(given.unconvertible) << '\n';
    return 1;
  }
  const std::vector<std::string> patterns(given.texts.begin() + 1, given.texts.end());
  try {
    dos::HostEnvironment env;
    dos::FileSystem fs(env);
    return archiver::pack(fs, given.texts[0], patterns, std::cout, std::cerr);
  } catch (const dos::Error& e) {
    std::cerr << "PKZIP: " << dos::error_text(e.code()) << '\n';
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "PKZIP: " << e.what() << '\n';
    return 1;
  }
}
