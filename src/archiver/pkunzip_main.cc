// PKUNZIP.EXE -o archive: extracts every entry of the archive into the current
// directory, overwriting without asking; DOS paths are mapped through SWD_DRIVE_*.
// Exit status: 0 when every entry was written; 1 when anything failed: an
// archive name with a wildcard, the archive missing, unreadable, damaged or
// truncated, an entry with a bad CRC or one that inflates beyond its declared
// size, an entry that cannot be written, an entry refused for its name, or the
// whole archive refused for the room it would take (archiver::kMostUnpacked, the
// free space); 2 for a bad command line.
#include <exception>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "archiver/usage.h"
#include "archiver/zip_archive.h"
#include "common/help.h"
#include "dos/cp850.h"
#include "dos/environment.h"
#include "dos/error.h"
#include "dos/time_zone.h"

int main(int argc, char** argv) {
  dos::pin_time_zone();
  if (const auto status = common::answer_help(argc, argv, "PKUNZIP.EXE", archiver::kPkunzipUsage, std::cout))
    return *status;
  if (argc != 3 || (std::string_view(argv[1]) != "-o" && std::string_view(argv[1]) != "-O")) {
    std::cerr << "usage: PKUNZIP.EXE -o archive\n";
    return 2;
  }
  try {
    dos::HostEnvironment env;
    dos::FileSystem fs(env);
    // Entries go to the current DOS directory, which is the process's working
    // directory only when that lies on a mapped drive.
    if (!fs.dos_path(std::filesystem::current_path())) {
      std::cerr << "PKUNZIP: the current directory is on no DOS drive (SWD_DRIVE_*)\n";
      return 1;
    }
    const dos::Arguments given = dos::exact_arguments(argc, argv);
    if (given.unconvertible != 0) {
      std::cerr << "PKUNZIP: " << dos::unconvertible_argument_text(given.unconvertible) << '\n';
      return 1;
    }
    return archiver::unpack(fs, given.texts[1], std::cout, std::cerr);
  } catch (const dos::Error& e) {
    std::cerr << "PKUNZIP: " << dos::error_text(e.code()) << '\n';
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "PKUNZIP: " << e.what() << '\n';
    return 1;
  }
}
