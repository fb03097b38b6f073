// The switch benchmark: whole runs of the real DSWSTRT /2P without a terminal
// (configuration 1 current: a save of the drive's files into configuration 1 and a
// restore of configuration 2's) on drives of several shapes (bench/shapes.h), each
// at its count and at four times that, plain and compressed, against baselines
// doing the same file work (bench/baselines.h): cp and rsync -a, or Info-ZIP at
// level 6 and tar | pigz -6. Every baseline ends with the flush that the starter
// ends with. A round runs the starter, then each baseline; each program starts with
// everything written before it on the disk (sync). After every run of the starter
// the drive is checked: every file restored with configuration 2's content, the
// new file list of configuration 1 complete, the configuration folders as kept.
//
//   switch_bench DSWSTRT [--shapes mixed,tiny,...] [--counts SHAPE=N,...]
//                        [--modes plain,compressed] [--runs N] [--budget S] [--work DIR]
//
// A drive gets --runs rounds (3), but no round starts once its rounds took longer
// than --budget seconds (30), so the largest drives get one. Before its timed
// rounds: start-up runs (DSWSTRT without a command, standard input at its end:
// the time to the selection screen's first line), and on the larger drive of each
// shape one untimed memory run in which the starter and each archiver (through the
// peak_probe stand-ins) are traced for their own peak memory. Ratios are taken
// within each round and their median printed with their range; times are medians.
// The table of targets at the end says which hold.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "baselines.h"
#include "bench_drive.h"
#include "child.h"
#include "shapes.h"

namespace {

namespace fs = std::filesystem;
using bench::BenchDrive;
using bench::ChildResult;
using bench::Shape;

constexpr int kGrowth = 4;
constexpr double kPlainTarget = 0.8, kZipTarget = 0.7, kPigzTarget = 1.5, kGrowthTarget = 4.4;
constexpr double kPeakTargetMb = 16, kStartTargetMs = 10;
constexpr std::size_t kPeakFiles = 20000;

struct Options {
  fs::path dswstrt;
  int runs = 3;
  double budget = 30;  // seconds of timed rounds per drive after which no round starts
  std::vector<const Shape*> shapes;
  std::map<std::string, std::size_t> counts;
  std::vector<bool> modes{false, true};
  fs::path work = fs::temp_directory_path() / "swd-bench";
};

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream list(text);
  for (std::string part; std::getline(list, part, ',');) parts.push_back(part);
  return parts;
}

const Shape& shape_named(const std::string& name) {
  for (const Shape& s : bench::shapes())
    if (s.name == name) return s;
  throw std::runtime_error("no shape " + name);
}

Options parse(int argc, char** argv) {
  if (argc < 2 || (argc % 2) != 0)
    throw std::runtime_error(
        "usage: switch_bench DSWSTRT [--shapes A,B] [--counts SHAPE=N,...] [--modes plain,compressed] "
        "[--runs N] [--budget S] [--work DIR]");
  Options o;
  o.dswstrt = fs::absolute(argv[1]);
  for (const Shape& s : bench::shapes()) o.shapes.push_back(&s);
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--runs") {
      o.runs = std::max(1, std::stoi(value));
    } else if (flag == "--budget") {
      o.budget = std::stod(value);
    } else if (flag == "--shapes") {
      o.shapes.clear();
      for (const std::string& name : split(value)) o.shapes.push_back(&shape_named(name));
    } else if (flag == "--counts") {
      for (const std::string& pair : split(value)) {
        const std::size_t eq = pair.find('=');
        if (eq == std::string::npos) throw std::runtime_error("--counts takes SHAPE=N: " + pair);
        o.counts[shape_named(pair.substr(0, eq)).name] = std::stoul(pair.substr(eq + 1));
      }
    } else if (flag == "--modes") {
      o.modes.clear();
      for (const std::string& mode : split(value)) {
        if (mode != "plain" && mode != "compressed") throw std::runtime_error("no mode " + mode);
        o.modes.push_back(mode == "compressed");
      }
    } else if (flag == "--work") {
      o.work = fs::absolute(value);
    } else {
      throw std::runtime_error("unknown option " + flag);
    }
  }
  return o;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A ratio's median over the rounds and its range.
struct Ratio {
  double median = 0, low = 0, high = 0;
};

Ratio ratio_of(const std::vector<double>& ratios) {
  return {median(ratios), *std::min_element(ratios.begin(), ratios.end()),
          *std::max_element(ratios.begin(), ratios.end())};
}

// One shape at one count in one mode.
struct Sample {
  std::size_t count = 0, files = 0;
  int rounds = 0;
  double starter = 0;
  std::vector<double> baseline;
  std::vector<Ratio> ratio;
  long starter_kb = 0, pkzip_kb = 0, pkunzip_kb = 0;
  double first_screen_ms = 0;
};

ChildResult checked(const ChildResult& r, const std::string& what) {
  if (r.status != 0) throw std::runtime_error(what + " failed (status " + std::to_string(r.status) + "): " + r.output);
  return r;
}

void check_switch(const ChildResult& run, const BenchDrive& drive) {
  checked(run, "DSWSTRT /2P");
  if (!run.output.empty()) throw std::runtime_error("DSWSTRT /2P reported: " + run.output);
  if (const std::string fault = drive.check_switched(); !fault.empty())
    throw std::runtime_error("after DSWSTRT /2P: " + fault);
}

// The median time to the selection screen's first line.
double first_screen_ms(const Options& o, const BenchDrive& drive) {
  std::vector<double> times;
  for (int r = 0; r < std::max(o.runs, 5); ++r) {
    const ChildResult run = checked(bench::run_child({o.dswstrt.string()}, drive.environment(), drive.root(), true),
                                    "DSWSTRT without a command");
    if (run.first_output < 0) throw std::runtime_error("DSWSTRT without a command showed no selection screen");
    times.push_back(run.first_output * 1000);
  }
  return median(times);
}

// The memory run: the starter's own peak and each archiver's.
void measure_memory(const Options& o, const BenchDrive& drive, Sample& s) {
  const fs::path peaks = o.work / "peaks";
  fs::remove(peaks);
  drive.make_config1_current(true);
  ::sync();
  const ChildResult run = bench::run_traced({o.dswstrt.string(), "/2P"}, drive.environment(peaks), drive.root());
  check_switch(run, drive);
  s.starter_kb = run.peak_kb;
  std::ifstream in(peaks);
  std::string name;
  for (long kb = 0; in >> name >> kb;) {
    long& peak = name == "PKZIP.EXE" ? s.pkzip_kb : s.pkunzip_kb;
    peak = std::max(peak, kb);
  }
}

// With `memory`, the drive gets a memory run before its timed rounds.
Sample measure(const Options& o, const Shape& shape, std::size_t count, bool compressed, bool memory) {
  BenchDrive drive(o.work / "C", shape.layout(count), compressed, o.dswstrt.parent_path(),
                   fs::read_symlink("/proc/self/exe").parent_path() / "peak_probe");
  const bench::Baselines baselines(drive, compressed);
  const std::size_t kinds = baselines.names().size();
  Sample s;
  s.count = count;
  s.files = drive.files().size();
  s.first_screen_ms = first_screen_ms(o, drive);
  if (memory) measure_memory(o, drive, s);
  std::vector<double> starter_times;
  std::vector<std::vector<double>> baseline_times(kinds), ratios(kinds);
  double spent = 0;
  for (; s.rounds < o.runs && (s.rounds == 0 || spent < o.budget); ++s.rounds) {
    drive.make_config1_current(false);
    ::sync();
    const ChildResult run = bench::run_child({o.dswstrt.string(), "/2P"}, drive.environment(), drive.root());
    check_switch(run, drive);
    starter_times.push_back(run.seconds);
    for (std::size_t b = 0; b < kinds; ++b) {
      baselines.clear(b);
      ::sync();
      baseline_times[b].push_back(baselines.run(b));
      ratios[b].push_back(run.seconds / baseline_times[b].back());
      spent += baseline_times[b].back();
    }
    spent += run.seconds;
  }
  s.starter = median(starter_times);
  for (std::size_t b = 0; b < kinds; ++b) {
    s.baseline.push_back(median(baseline_times[b]));
    s.ratio.push_back(ratio_of(ratios[b]));
  }
  fs::remove_all(drive.root());
  return s;
}

std::string mb(long kb) {
  if (kb == 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(kb) / 1024.0);
  return text;
}

// The results of every drive measured, and the targets judged on them.
class Report {
 public:
  void heading() const {
    std::printf("Times in s, medians; ratios starter/baseline within each round: median (range). Baselines: "
                "cp and rsync -a (plain), Info-ZIP and tar \\| pigz (compressed).\n\n");
    std::printf("| shape | mode | count | files | rounds | starter | baseline 1 | ratio 1 | baseline 2 | ratio 2 | "
                "growth | starter MB | PKZIP MB | PKUNZIP MB | first screen ms |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  }

  // A drive on which a run failed: what failed, and every target of its shape and mode fails.
  void failed(const Shape& shape, bool compressed, std::size_t count, const std::string& what) {
    std::string fault = what.substr(0, what.find('\n'));
    std::printf("| %s | %s | %zu %s | failed: %s |\n", shape.name.c_str(), mode(compressed), count, shape.unit.c_str(),
                fault.c_str());
    std::fflush(stdout);
    const std::string measured = std::string(mode(compressed)) + ", " + std::to_string(count) + " " + shape.unit +
                                 ": a run failed";
    for (const char* target : compressed ? std::vector<const char*>{kZip, kPigz, kGrowthText}
                                         : std::vector<const char*>{kCp, kGrowthText})
      judge(target, shape, measured, false);
  }

  void row(const Shape& shape, bool compressed, const Sample& s, const Sample* smaller) {
    std::string growth = "";
    if (smaller) {
      char text[32];
      std::snprintf(text, sizeof text, "%.2f", s.starter / smaller->starter);
      growth = text;
      judge(kGrowthText, shape, (compressed ? "compressed " : "plain ") + growth, s.starter / smaller->starter <= kGrowthTarget);
    }
    const char* b1 = compressed ? "Info-ZIP" : "cp";
    const char* b2 = compressed ? "tar \\| pigz" : "rsync";
    std::printf("| %s | %s | %zu %s | %zu | %d | %.3f | %s %.3f | %s | %s %.3f | %s | %s | %s | %s | %s | %.1f |\n",
                shape.name.c_str(), mode(compressed), s.count, shape.unit.c_str(), s.files, s.rounds, s.starter, b1,
                s.baseline[0], ratio_text(s.ratio[0]).c_str(), b2, s.baseline[1], ratio_text(s.ratio[1]).c_str(),
                growth.c_str(),
                mb(s.starter_kb).c_str(), mb(s.pkzip_kb).c_str(), mb(s.pkunzip_kb).c_str(), s.first_screen_ms);
    std::fflush(stdout);
    const std::string at = std::to_string(s.count) + " " + shape.unit + ": ";
    if (compressed) {
      judge(kZip, shape, at + two(s.ratio[0].median),
            s.ratio[0].median <= kZipTarget);
      judge(kPigz, shape, at + two(s.ratio[1].median),
            s.ratio[1].median <= kPigzTarget);
    } else {
      judge(kCp, shape, at + two(s.ratio[0].median), s.ratio[0].median <= kPlainTarget);
    }
    if (s.files >= kPeakFiles) {
      const long peak = std::max({s.starter_kb, s.pkzip_kb, s.pkunzip_kb});
      judge("peak memory under 16 MB at 20,000 files (starter, each archiver)", shape,
            std::string(compressed ? "compressed, " : "plain, ") + at + "largest " + mb(peak) + " MB", static_cast<double>(peak) / 1024.0 < kPeakTargetMb);
    }
    slowest_start_ms_ = std::max(slowest_start_ms_, s.first_screen_ms);
  }

  void targets() const {
    std::printf("\nTargets\n\n| target | shape | measured | holds |\n|---|---|---|---|\n");
    for (const auto& [target, lines] : verdicts_)
      for (const auto& [shape, line] : lines)
        std::printf("| %s | %s | %s | %s |\n", target.c_str(), shape.c_str(), line.measured.c_str(),
                    line.holds ? "yes" : "no");
    std::printf("| start-up to the first screen under 10 ms | every drive | slowest median %s ms | %s |\n",
                one(slowest_start_ms_).c_str(), slowest_start_ms_ < kStartTargetMs ? "yes" : "no");
  }

 private:
  struct Verdict {
    std::string measured;
    bool holds = true;
  };

  static constexpr const char* kCp = "plain at most 0.8x cp";
  static constexpr const char* kZip = "compressed at most 0.7x Info-ZIP";
  static constexpr const char* kPigz = "compressed at most 1.5x tar \\| pigz";
  static constexpr const char* kGrowthText = "growth at most 4.4x";

  static const char* mode(bool compressed) { return compressed ? "compressed" : "plain"; }
  static std::string two(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
  }
  static std::string one(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
  }
  static std::string ratio_text(const Ratio& r) { return two(r.median) + " (" + two(r.low) + "-" + two(r.high) + ")"; }

  void judge(const std::string& target, const Shape& shape, const std::string& measured, bool holds) {
    Verdict& v = verdicts_[target][shape.name];
    v.measured += (v.measured.empty() ? "" : "; ") + measured;
    v.holds = v.holds && holds;
  }

  std::map<std::string, std::map<std::string, Verdict>> verdicts_;
  double slowest_start_ms_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options o = parse(argc, argv);
    Report report;
    report.heading();
    for (const Shape* shape : o.shapes) {
      const auto given = o.counts.find(shape->name);
      const std::size_t count = given == o.counts.end() ? shape->count : given->second;
      for (const bool compressed : o.modes) {
        try {
          const Sample smaller = measure(o, *shape, count, compressed, false);
          report.row(*shape, compressed, smaller, nullptr);
          try {
            report.row(*shape, compressed, measure(o, *shape, kGrowth * count, compressed, true), &smaller);
          } catch (const std::runtime_error& e) {
            report.failed(*shape, compressed, kGrowth * count, e.what());
          }
        } catch (const std::runtime_error& e) {
          report.failed(*shape, compressed, count, e.what());
        }
      }
    }
    report.targets();
    fs::remove_all(o.work);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "switch_bench: " << e.what() << '\n';
    return 1;
  }
}
