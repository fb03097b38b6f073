// The archiver stand-in of the benchmark's memory runs. Copied onto the drive as
// PKZIP.EXE and PKUNZIP.EXE (the folder that PKZIP_Path names), it runs the real
// program of its own name from the folder $SWD_BENCH_REAL with its arguments,
// streams, environment and folder, traced for its own peak memory, appends
// "NAME KIB" to the file $SWD_BENCH_PEAKS, and exits with the program's status.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "child.h"

int main(int argc, char** argv) {
  const char* real = std::getenv("SWD_BENCH_REAL");
  const char* peaks = std::getenv("SWD_BENCH_PEAKS");
  if (real == nullptr || peaks == nullptr) {
    std::cerr << "peak_probe: SWD_BENCH_REAL and SWD_BENCH_PEAKS must be set\n";
    return 127;
  }
  const std::string name = std::filesystem::path(argv[0]).filename().string();
  std::vector<std::string> args{(std::filesystem::path(real) / name).string()};
  args.insert(args.end(), argv + 1, argv + argc);
  try {
    const bench::ChildResult run = bench::run_traced_here(args);
    std::ofstream(peaks, std::ios::app) << name << ' ' << run.peak_kb << '\n';
    return run.status;
  } catch (const std::exception& e) {
    std::cerr << "peak_probe: " << e.what() << '\n';
    return 127;
  }
}
