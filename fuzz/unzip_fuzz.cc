// Fuzzes PKUNZIP's extraction on arbitrary archive bytes. The archive lies at the
// drive's root and the current directory is C:\OUT\HERE, beside a file that must
// survive. Property: no crash, and nothing is written anywhere but into the
// current directory, and there only ordinary files that the run reports as
// inflated (so no folders and no temporary files left behind, and no entry whose
// name holds a control character, as such names are refused); no report line
// holds a control character; the status is 1 exactly when a failure was reported.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "archiver/zip_archive.h"
#include "dos/cp850.h"
#include "dos/process.h"
#include "testing/program_run.h"
#include "testing/temp_drive.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kKeep = "keep me\r\n";

void check(bool ok, const std::string& what) {
  if (!ok) {
    fprintf(stderr, "property broken: %s\n", what.c_str());
    abort();
  }
}

// A host or reported name (UTF-8) as the DOS name it stands for, upper-cased.
std::string dos_name(const std::string& utf8) { return dos::upper(dos::from_utf8(utf8)); }

// The names reported on the "  inflating: NAME" lines.
std::set<std::string> inflated(const std::string& report) {
  static const std::string kPrefix = "  inflating: ";
  std::set<std::string> names;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(kPrefix, 0) == 0) names.insert(dos_name(line.substr(kPrefix.size())));
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testkit::TempDrive drive;
  dos::HostCommandRunner runner;
  testkit::ProgramRun run(drive, common::starter_flavor(), "", &runner);
  const fs::path here = drive.root() / "OUT" / "HERE";
  fs::create_directories(here);
  drive.write("ARC.ZIP", std::string_view(reinterpret_cast<const char*>(data), size));
  drive.write("OUT/KEEP.TXT", kKeep);
  run.rt().fs.change_dir("C:\\OUT\\HERE");

  std::ostringstream out, err;
  const int status = archiver::unpack(run.rt().fs, "C:\\ARC.ZIP", out, err);
  check(status == 0 || status == 1, "the status is 0 or 1");
  check((status == 1) == !err.str().empty(), "the status is 1 exactly when a failure is reported");
  for (const std::string& report : {out.str(), err.str()}) {
    check(std::none_of(report.begin(), report.end(),
                       [](char c) { return c != '\n' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7f); }),
          "a report holds a control character");
  }

  const std::set<std::string> names = inflated(out.str());
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(drive.root())) {
    const fs::path p = e.path();
    if (p == drive.root() / "ARC.ZIP" || p == drive.root() / "OUT" || p == here) continue;
    if (p == drive.root() / "OUT" / "KEEP.TXT") continue;
    check(p.parent_path() == here, "written outside the current directory: " + p.string());
    check(e.is_regular_file() && !e.is_symlink(), "not an ordinary file: " + p.string());
    check(names.count(dos_name(p.filename().string())) == 1, "not reported as inflated: " + p.string());
  }
  check(drive.read("OUT/KEEP.TXT") == kKeep, "a file beside the current directory was changed");
  return 0;
}
