// The real DSWSTRT given environment values that are not valid in code page 850
// (bytes that are not UTF-8, characters that code page 850 lacks): each such
// character stands as "?" in the DOS text, and the program gives the rule's
// message or result. Directories given relative to the current one name what
// they name at the start, however the run moves its current directory. A data
// directory that holds the Windows files' folder owns only the switch's files.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "switch_drive.h"
#include "testing/child.h"
#include "testing/temp_drive.h"

namespace {

// Runs DSWSTRT on the drive with SWDWINPATH and SWDUSER as given.
testkit::Outcome run_starter(const testkit::TempDrive& drive, const std::string& win_path, const std::string& user) {
  return testkit::run({.program = DSWSTRT_PATH,
                       .env = std::vector<std::string>{"SWD_DRIVE_C=" + drive.root().string(), "SWDWINPATH=" + win_path,
                                                       "SWDPATH=C:\\SWD", "SWDUSER=" + user},
                       .cwd = drive.root()});
}

TEST(EnvironmentProgram, BytesOutsideCodePage850StandAsQuestionMarks) {
  const testkit::TempDrive drive;
  drive.write("WINDOWS/WIN.INI", "[windows]\r\n");
  drive.write("SWD/KTOSWD.INI", "[Swapdesk_Setup]\r\n");
  const testkit::Outcome bad_path = run_starter(drive, "C:\\WIN\xff\xfe", "ANN");
  EXPECT_EQ(bad_path.status, 1);
  EXPECT_EQ(bad_path.err,
            "SWDWINPATH: C:\\WIN??\\, not valid.  You must specify the path for Windows, including drive.\n");

  const testkit::Outcome bad_user = run_starter(drive, "C:\\WINDOWS", "\xe6\x97\xa5\xe6\x9c\xac\xff");
  EXPECT_EQ(bad_user.status, 1) << "no configuration is active";
  EXPECT_EQ(bad_user.err, "DSWSTRT: no configuration is active in C:\\SWD\\KTOSWD.INI\n");
  EXPECT_EQ(drive.read("WINDOWS/SWDUSER.INI"), "[SWDUSER]\r\nLAST_USER=???\r\n");
}

TEST(EnvironmentProgram, RelativeDirectoriesNameWhatTheyNameAtTheStart) {
  hardening::SwitchDrive::Layout layout;
  layout.compressed = true;
  hardening::SwitchDrive drive(layout);
  const std::vector<std::string> plain_env = drive.environment();
  const auto run = [&](const std::string& program, const std::vector<std::string>& args,
                       const std::string& changed) {
    std::vector<std::string> env = plain_env;
    const std::string name = changed.substr(0, changed.find('=') + 1);
    for (std::string& line : env)
      if (line.starts_with(name)) line = changed;
    return testkit::run({.program = program, .args = args, .env = env, .cwd = drive.root()});
  };
  const std::string plan = run(SWDSETUP_PATH, {"plan", "2"}, "SWDUSER=HARD").out;
  for (const std::string changed : {"SWDWINPATH=WINDOWS", "SWDPATH=SWAPDESK", "SWDPATH=C:SWAPDESK"}) {
    SCOPED_TRACE(changed);
    drive.reset();
    EXPECT_EQ(run(SWDSETUP_PATH, {"plan", "2"}, changed).out, plan);
    const testkit::Outcome r = run(DSWSTRT_PATH, {"/2P"}, changed);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(drive.switched(), "");
  }
}

TEST(EnvironmentProgram, ADataDirectoryAboveTheWindowsFilesLeavesThemToTheSwitch) {
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    hardening::SwitchDrive::Layout layout;
    layout.compressed = compressed;
    layout.data_dir = "WINDOWS";
    hardening::SwitchDrive drive(layout);
    const testkit::Outcome r = drive.dswstrt({"/2P"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(drive.switched(), "");
  }
}

}  // namespace
