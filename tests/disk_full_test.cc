// Disk full (code 61) at each kind of write of a switch, injected through the
// platform's fault hook in an in-process run of the starter: the file-error report
// names the file and "Disk full", and the file keeps its old content whole, with
// no temporary file left beside it. Configuration 1 is current and saves
// C:\WINDOWS\WIN.INI; configuration 2 holds its saved copy.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "starter/starter_testing.h"

namespace starter {
namespace {

namespace fs = std::filesystem;
using testing::Drive;
using testing::Session;
using testkit::RecordingRunner;

constexpr std::string_view kOldWinIni = "[windows]\r\n";
constexpr std::string_view kSavedWinIni = "[windows]\r\nsaved=2\r\n";
const std::string kSettings = "[Swapdesk_Setup]\r\nActive1=-1\r\nActive2=-1\r\nSWD_CURRENT=1\r\n";

void lay_out(const Drive& drive) {
  drive.write("SWD/KTOSWD.INI", kSettings);
  drive.write("SWD/INCLGLBL.INI", "[INCLUDE]\r\nNumber=1\r\nP1=C:\\WINDOWS\\WIN.INI\r\n");
  fs::create_directories(drive.host("SWD/SWD1"));
  drive.write("SWD/SWD2/WIN.INI", kSavedWinIni);
  drive.write("SWD/FILES2.INI", "[Copy_Files]\r\nNumber=1\r\nS1=WIN.INI\r\nD1=C:\\WINDOWS\\WIN.INI\r\n");
}

// The names in a host folder that are neither of `kept`: what a failed write
// left behind.
std::vector<std::string> leftovers(const fs::path& folder, const std::vector<std::string>& kept) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && std::find(kept.begin(), kept.end(), name) == kept.end()) names.push_back(name);
  }
  return names;
}

struct DiskFullCase {
  const char* name;
  const char* folder;    // the host folder (below the drive) where writes fail...
  const char* prefix;    // ...to files whose names begin so
  std::string reported;  // the DOS path the report names
  const char* input;     // the answers to the reports
  int status;
  void (*check)(const Drive&);  // what the drive holds afterwards
  void (*prepare)(const Drive&) = nullptr;  // more of the drive's layout
};

class DiskFull : public ::testing::TestWithParam<DiskFullCase> {};

TEST_P(DiskFull, ReportedAndTheOldContentKept) {
  const DiskFullCase& c = GetParam();
  Drive drive;
  lay_out(drive);
  if (c.prepare) c.prepare(drive);
  RecordingRunner runner;
  Session run(drive, c.input, &runner);
  const fs::path folder = drive.host(c.folder);
  run.fs().set_fault_hook([&](dos::Op op, const std::string& host) -> std::optional<int> {
    const fs::path p(host);
    if (op == dos::Op::Write && p.parent_path() == folder && p.filename().string().starts_with(c.prefix)) return 61;
    return std::nullopt;
  });
  EXPECT_EQ(run.run("/2P").status, c.status);
  EXPECT_NE(run.err().find(testing::file_error_text(c.reported, "Disk full")), std::string::npos) << run.err();
  c.check(drive);
  EXPECT_EQ(leftovers(drive.host("WINDOWS"), {"WIN.INI", "SWDUSER.INI"}), std::vector<std::string>{});
  EXPECT_EQ(leftovers(drive.host("SWD/SWD1"), {"WIN.INI"}), std::vector<std::string>{});
  EXPECT_EQ(leftovers(drive.host("SWD"),
                      {"KTOSWD.INI", "INCLGLBL.INI", "FILES1.INI", "FILES2.INI", "DSWSTRT.EXE", "SWDJRNL.INI"}),
            std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    EachWrite, DiskFull,
    ::testing::Values(
        // The save's copy into its staging folder (WIN.INI has a second name
        // on the drive, so the save copies it): Yes goes on without it; the
        // file gets no entry, the restore follows, and the run ends with status 1.
        DiskFullCase{"SaveCopy", "SWD/~SWD1.NEW", "WIN.INI", "C:\\SWD\\~SWD1.NEW\\WIN.INI", "y\n", 1,
                     [](const Drive& drive) {
                       EXPECT_FALSE(drive.read("SWD/SWD1/WIN.INI"));
                       EXPECT_FALSE(fs::exists(drive.host("SWD/~SWD1.NEW")));
                       EXPECT_EQ(drive.read("SWD/FILES1.INI"), "[COPY_FILES]\r\nNUMBER=\r\n");
                       EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), kSavedWinIni);
                       EXPECT_FALSE(drive.read("SWD/SWDJRNL.INI"));
                     },
                     [](const Drive& drive) {
                       fs::create_hard_link(drive.host("WINDOWS/WIN.INI"), drive.host("WIN.LNK"));
                     }},
        // The restore's copy over the Windows file: No ends the run, with the old
        // Windows file and the old current configuration.
        DiskFullCase{"RestoreCopy", "WINDOWS", ".WIN.INI", "C:\\WINDOWS\\WIN.INI", "n\n", 1,
                     [](const Drive& drive) {
                       EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), kOldWinIni);
                       EXPECT_NE(drive.read("SWD/KTOSWD.INI")->find("SWD_CURRENT=1\r\n"), std::string::npos);
                       EXPECT_FALSE(drive.read("SWD/SWDJRNL.INI")) << "nothing was replaced: nothing to complete";
                     }},
        // Every write of the main settings file (SWD_CURRENT, the form's position):
        // each is reported (naming this run's own temporary file) and abandoned,
        // and the file stays as it was. The switch is not recorded, so the run
        // ends with status 1 and its journal stands for the next run to complete.
        DiskFullCase{"SettingsWrite", "SWD", "KTOSWD", "C:\\SWD\\KTOSWD.new." + std::to_string(::getpid()) + ".0",
                     "y\ny\ny\ny\n", 1,
                     [](const Drive& drive) {
                       EXPECT_EQ(drive.read("SWD/KTOSWD.INI"), kSettings);
                       EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), kSavedWinIni);
                       EXPECT_TRUE(drive.read("SWD/SWDJRNL.INI"));
                     }}),
    [](const ::testing::TestParamInfo<DiskFullCase>& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace starter
