// The switch benchmark: whole runs of the real DSWSTRT /2P without a terminal
// (configuration 1 current: a save of F files into configuration 1 and a restore
// of F files from configuration 2) against the same file work done by cp, and with
// compression on against Info-ZIP zip -q and unzip -oq at the same (default)
// level. Runs alternate, starter and baseline, and each time is the median of the
// runs. Each run starts with everything written before it on the disk (sync), as
// when a switch replaces files written long ago, so that no run pays for writing
// out the data of the run before it. The starter writes out every file system it
// changed before it ends (syncfs), so the baseline's time includes the same: one
// syncfs of the drive's file system after its save and restore. After every run
// of the starter the drive is checked: every file restored with configuration 2's
// content, the file list of configuration 1 complete.
//
//   switch_bench DSWSTRT [--runs N] [--counts 200,2000,4000] [--work DIR]
//
// The ratios printed are starter/baseline at each count below the largest, and the
// growth (time at the largest count / time at the one before); the peak memory of
// the starter (its archiver children included) is the largest seen at the largest count.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_drive.h"
#include "child.h"

namespace {

namespace fs = std::filesystem;
using bench::BenchDrive;
using bench::ChildResult;

struct Options {
  fs::path dswstrt;
  int runs = 5;
  std::vector<std::size_t> counts{200, 2000, 4000};
  fs::path work = fs::temp_directory_path() / "swd-bench";
};

Options parse(int argc, char** argv) {
  if (argc < 2) throw std::runtime_error("usage: switch_bench DSWSTRT [--runs N] [--counts A,B,C] [--work DIR]");
  Options o;
  o.dswstrt = fs::absolute(argv[1]);
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--runs") {
      o.runs = std::stoi(value);
    } else if (flag == "--counts") {
      o.counts.clear();
      std::stringstream list(value);
      for (std::string n; std::getline(list, n, ',');) o.counts.push_back(std::stoul(n));
    } else if (flag == "--work") {
      o.work = fs::absolute(value);
    } else {
      throw std::runtime_error("unknown option " + flag);
    }
  }
  if (o.counts.size() < 2) throw std::runtime_error("--counts needs at least two counts");
  return o;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Writes out the file system that holds `folder`, as the starter does before it
// ends; the seconds that took.
double flush(const fs::path& folder) {
  const auto start = std::chrono::steady_clock::now();
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool flushed = fd >= 0 && ::syncfs(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (!flushed) throw std::runtime_error("cannot write out the file system of " + folder.string());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

ChildResult checked(const ChildResult& r, const std::string& what) {
  if (r.status != 0) throw std::runtime_error(what + " failed (status " + std::to_string(r.status) + "): " + r.output);
  return r;
}

// The baseline's side of the drive: configuration 2's copies in a folder of
// their own (and zipped by Info-ZIP), and the folder that the save fills.
class Baseline {
 public:
  Baseline(const BenchDrive& drive, bool compressed) : drive_(drive), compressed_(compressed) {
    const fs::path base = drive.root() / "BASELINE";
    saved_ = base / "SAVED";
    conf2_ = base / "CONF2";
    fs::create_directories(conf2_);
    bench::write_files(drive.files(), 2, conf2_);
    if (compressed_) checked(bench::run_child(with_files({"zip", "-q", "-j", zip(conf2_).string()}, conf2_), kEnv, base), "zip");
  }

  // One save and one restore, then the flush of the drive's file system; returns
  // the wall time of the three.
  double run() const {
    fs::remove_all(saved_);
    fs::remove(zip(saved_));
    fs::create_directories(saved_);
    ::sync();
    const fs::path windows = drive_.windows_dir();
    if (!compressed_) {
      std::vector<std::string> save = with_files({"cp"}, windows);
      save.push_back(saved_.string());
      std::vector<std::string> restore = with_files({"cp"}, conf2_);
      restore.push_back(windows.string());
      return checked(bench::run_child(save, kEnv, saved_), "cp").seconds +
             checked(bench::run_child(restore, kEnv, saved_), "cp").seconds + flush(windows);
    }
    return checked(bench::run_child(with_files({"zip", "-q", "-j", zip(saved_).string()}, windows), kEnv, saved_), "zip").seconds +
           checked(bench::run_child({"unzip", "-oq", zip(conf2_).string(), "-d", windows.string()}, kEnv, saved_), "unzip").seconds +
           flush(windows);
  }

 private:
  static fs::path zip(const fs::path& dir) { return dir.string() + ".zip"; }
  std::vector<std::string> with_files(std::vector<std::string> args, const fs::path& dir) const {
    for (const bench::DriveFile& f : drive_.files()) args.push_back((dir / f.name).string());
    return args;
  }

  inline static const std::vector<std::string> kEnv{"PATH=/usr/bin:/bin"};
  const BenchDrive& drive_;
  bool compressed_;
  fs::path saved_, conf2_;
};

struct Measured {
  double starter = 0, baseline = 0;
  long peak_kb = 0;
};

Measured measure(const Options& o, std::size_t count, bool compressed) {
  BenchDrive drive(o.work / "C", count, compressed, o.dswstrt.parent_path() / "PKZIP.EXE");
  Baseline baseline(drive, compressed);
  std::vector<double> starter_times, baseline_times;
  Measured m;
  for (int r = 0; r < o.runs; ++r) {
    drive.make_config1_current();
    ::sync();
    const ChildResult run = checked(bench::run_measured({o.dswstrt.string(), "/2P"}, drive.environment(), drive.root()), "DSWSTRT /2P");
    if (!run.output.empty()) throw std::runtime_error("DSWSTRT /2P reported: " + run.output);
    if (const std::string fault = drive.check_switched(); !fault.empty()) throw std::runtime_error("after DSWSTRT /2P: " + fault);
    starter_times.push_back(run.seconds);
    m.peak_kb = std::max(m.peak_kb, run.peak_kb);
    baseline_times.push_back(baseline.run());
  }
  m.starter = median(starter_times);
  m.baseline = median(baseline_times);
  return m;
}

void report(const Options& o, bool compressed) {
  const char* base = compressed ? "Info-ZIP zip -q + unzip -oq + syncfs" : "cp + syncfs";
  std::printf("\n%s, against %s (median of %d runs)\n", compressed ? "Compressed" : "Uncompressed", base, o.runs);
  std::printf("| F | starter s | %s s | ratio | starter peak MB |\n|---|---|---|---|---|\n", base);
  std::map<std::size_t, Measured> by_count;
  for (std::size_t count : o.counts) {
    const Measured m = measure(o, count, compressed);
    by_count[count] = m;
    std::printf("| %zu | %.3f | %.3f | %.2f | %.1f |\n", count, m.starter, m.baseline, m.starter / m.baseline,
                static_cast<double>(m.peak_kb) / 1024.0);
    std::fflush(stdout);
  }
  const std::size_t last = o.counts.back(), before = o.counts[o.counts.size() - 2];
  std::printf("growth F=%zu / F=%zu: starter %.2f, %s %.2f\n", last, before,
              by_count[last].starter / by_count[before].starter, base,
              by_count[last].baseline / by_count[before].baseline);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options o = parse(argc, argv);
    report(o, false);
    report(o, true);
    fs::remove_all(o.work);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "switch_bench: " << e.what() << '\n';
    return 1;
  }
}
