#include "starter/data_dir.h"

#include <gtest/gtest.h>

#include "starter/starter_testing.h"

namespace starter {
namespace {

using testing::Drive;
using testing::Session;

TEST(DataDir, CreatesOnlyTheMissingNamesAndLeavesTheLastCurrent) {
  Drive drive;
  drive.write("D/SWD/KEEP.TXT", "x");
  drive.env().set("SWD_DRIVE_D", drive.host("D").string());
  Session run(drive);
  EXPECT_EQ(ktomod1_make_data_dir(run.starter(), "D:\\SWD\\DATA"), "D:\\SWD\\DATA\\");
  EXPECT_TRUE(std::filesystem::is_directory(drive.host("D/SWD/DATA")));
  EXPECT_TRUE(drive.read("D/SWD/KEEP.TXT"));
  EXPECT_EQ(run.rt().fs.current_drive(), 'D');
  EXPECT_EQ(run.rt().fs.current_dir(), "\\SWD\\DATA");
}

TEST(DataDir, DriveRelativePathsAreInTheDrivesCurrentDirectory) {
  const struct {
    const char* path;
    const char* full;
  } cases[] = {
      {"D:DATA2", "D:\\SWD\\DATA2\\"},
      {"d:..\\OTHER", "D:\\OTHER\\"},
      {"NEAR", "D:\\SWD\\NEAR\\"},  // on the current drive
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Drive drive;
    drive.env().set("SWD_DRIVE_D", drive.host("D").string());
    std::filesystem::create_directories(drive.host("D/SWD"));
    Session run(drive);
    run.rt().fs.change_drive('D');
    run.rt().fs.change_dir("\\SWD");
    EXPECT_EQ(ktomod1_make_data_dir(run.starter(), c.path), c.full);
    EXPECT_EQ(run.rt().fs.current_drive(), 'D');
    EXPECT_EQ("D:" + run.rt().fs.current_dir() + "\\", c.full);
  }
}

TEST(DataDir, RootCreatesNothing) {
  Drive drive;
  drive.env().set("SWD_DRIVE_D", drive.host("D").string());
  std::filesystem::create_directories(drive.host("D"));
  Session run(drive);
  EXPECT_EQ(ktomod1_make_data_dir(run.starter(), "D:\\"), "D:\\");
  EXPECT_TRUE(std::filesystem::is_empty(drive.host("D")));
  EXPECT_EQ(run.rt().fs.current_drive(), 'D');
  EXPECT_EQ(run.rt().fs.current_dir(), "\\");
}

TEST(DataDir, FailureShowsCodeAndTextAndEnds) {
  struct Case {
    const char* path;
    const char* code_and_text;
  } cases[] = {
      {"Q:\\SWD", " 68, error message = Device unavailable"},
  };
  for (const Case& c : cases) {
    Drive drive;
    Session run(drive, "");
    try {
      ktomod1_make_data_dir(run.starter(), c.path);
      FAIL() << "the program did not end";
    } catch (const common::ProgramEnd& end) {
      EXPECT_EQ(end.status, 1);
    }
    EXPECT_EQ(run.err(), std::string("An unexpected error has occurred in DSWSTRT 7.2.  Error code =") +
                             c.code_and_text +
                             ".  Unable to create the SWD Data directory.  The program will now end.\n");
  }
}

}  // namespace
}  // namespace starter
