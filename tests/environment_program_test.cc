// The real DSWSTRT given environment values that are not valid in code page 850
// (bytes that are not UTF-8, characters that code page 850 lacks): each such
// character stands as "?" in the DOS text, and the program gives the rule's
// message or result.
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

}  // namespace
