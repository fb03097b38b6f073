#include "common/own_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/temp_drive.h"

namespace common {
namespace {

// Drive C: with the data directory C:\SWAPDESK, its configuration folder, a
// sibling whose name begins alike and a link into the configuration folder;
// drive D: is the same host folder.
TEST(OwnFiles, FindsTheSwitchesOwnFilesByTheirHostFolderWhateverThePathSays) {
  testkit::TempDrive drive;
  drive.write("SWAPDESK/SWD1/WIN.INI");
  drive.write("SWAPDESK2/A.INI");
  drive.write("WINDOWS/WIN.INI");
  std::filesystem::create_directory_symlink(drive.host("SWAPDESK/SWD1"), drive.host("WINDOWS/LINKED"));
  drive.env().set("SWD_DRIVE_D", drive.root().string());
  const dos::FileSystem fs(drive.env());
  const OwnFiles own(fs, "C:\\SWAPDESK\\");
  struct Case {
    const char* path;
    bool own;
  } cases[] = {
      {"C:\\SWAPDESK\\KTOSWD.INI", true},       {"C:\\SWAPDESK\\incl12.ini", true},
      {"C:\\SWAPDESK\\FILES3.STG", true},       {"C:\\SWAPDESK\\SWDJRNL.INI", true},
      {"C:\\SWAPDESK\\SWD1\\WIN.INI", true},    {"c:\\swapdesk\\swd1\\win.ini", true},
      {"D:\\SWAPDESK\\KTOSWD.INI", true},       {"C:\\WINDOWS\\LINKED\\X.INI", true},
      {"C:\\SWAPDESK\\~SWD7.NEW\\X.INI", true}, {"C:\\WINDOWS\\..\\SWAPDESK\\SWD1\\X", true},
      {"C:\\SWAPDESK\\REBOOT.COM", false},      {"C:\\SWAPDESK\\INCL100.INI", false},
      {"C:\\SWAPDESK\\NOTES\\X.INI", false},    {"C:\\SWAPDESK2\\A.INI", false},
      {"C:\\WINDOWS\\WIN.INI", false},          {"C:\\KTOSWD.INI", false},
      {"E:\\SWAPDESK\\KTOSWD.INI", false},
  };
  for (const Case& c : cases) EXPECT_EQ(own.contains_file(c.path), c.own) << c.path;
  EXPECT_TRUE(own.contains_pattern("c:\\swapdesk\\swd1\\*.*"));
  EXPECT_TRUE(own.contains_pattern("D:\\SWAPDESK\\SWD1"));
  EXPECT_TRUE(own.contains_pattern("C:\\SWAPDESK\\KTOSWD.INI"));
  EXPECT_FALSE(own.contains_pattern("C:\\SWAPDESK\\*.INI")) << "a save passes over the own names only";
  EXPECT_FALSE(own.contains_pattern("C:\\WINDOWS\\*.INI"));
  EXPECT_FALSE(OwnFiles(fs, "C:\\MISSING\\").contains_file("C:\\MISSING\\KTOSWD.INI"));
}

// A data directory that is a drive's root or the Windows directory leaves the
// other files there and below files like any other.
TEST(OwnFiles, ADataDirectoryHoldingOtherFilesOwnsOnlyTheSwitchesFiles) {
  testkit::TempDrive drive;
  drive.write("WINDOWS/WIN.INI");
  drive.write("SWD2/WIN.INI");
  const dos::FileSystem fs(drive.env());
  const OwnFiles root(fs, "C:\\");
  EXPECT_FALSE(root.contains_file("C:\\WINDOWS\\WIN.INI"));
  EXPECT_FALSE(root.contains_file("C:\\AUTOEXEC.BAT"));
  EXPECT_TRUE(root.contains_file("C:\\SWD2\\WIN.INI"));
  EXPECT_TRUE(root.contains_file("C:\\KTOSWD.INI"));
  const OwnFiles windows(fs, "C:\\WINDOWS\\");
  EXPECT_FALSE(windows.contains_file("C:\\WINDOWS\\WIN.INI"));
  EXPECT_TRUE(windows.contains_file("C:\\WINDOWS\\KTOSWD.INI"));
  EXPECT_FALSE(windows.contains_pattern("C:\\WINDOWS\\*.INI"));
}

}  // namespace
}  // namespace common
