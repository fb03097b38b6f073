#include "dos/folder_names.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "dos/file.h"
#include "dos/filesystem.h"
#include "dos/test_support.h"

namespace fs = std::filesystem;

namespace dos {
namespace {

class FolderNamesTest : public ::testing::Test {
 protected:
  FolderNamesTest() {
    dir.make_dir("c/SWD1");
    env.set("SWD_DRIVE_C", (dir.path() / "c").string());
  }
  fs::path host(const char* relative) const { return dir.path() / "c" / relative; }
  // Lets the folder's modification time move on, as it does between two programs.
  static void next_tick() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

  TempDir dir;
  MapEnvironment env;
};

TEST_F(FolderNamesTest, OwnCreationsRenamesAndRemovalsKeepTheNamesRight) {
  FileSystem fs(env, dir.path() / "c");
  EXPECT_EQ(fs.host_path("C:\\SWD1\\win.ini"), host("SWD1/win.ini"));  // not there: as given
  File::create(fs, "C:\\SWD1\\WIN.INI").close();
  EXPECT_EQ(fs.host_path("C:\\SWD1\\win.ini"), host("SWD1/WIN.INI"));
  fs.rename_file("C:\\SWD1\\win.ini", "C:\\SWD1\\System.Ini");
  EXPECT_EQ(fs.host_path("C:\\SWD1\\WIN.INI"), host("SWD1/WIN.INI"));
  EXPECT_FALSE(fs.file_exists("C:\\SWD1\\WIN.INI"));
  EXPECT_EQ(fs.host_path("C:\\SWD1\\SYSTEM.INI"), host("SWD1/System.Ini"));
  fs.make_dir("C:\\SWD1\\Sub");
  EXPECT_EQ(fs.host_path("C:\\SWD1\\SUB\\X"), host("SWD1/Sub/X"));
  fs.remove_file("C:\\SWD1\\system.ini");
  EXPECT_EQ(fs.host_path("C:\\SWD1\\SYSTEM.INI"), host("SWD1/SYSTEM.INI"));
}

TEST_F(FolderNamesTest, AnotherProgramsChangesAreSeen) {
  FileSystem fs(env, dir.path() / "c");
  EXPECT_FALSE(fs.file_exists("C:\\SWD1\\WIN.INI"));
  next_tick();
  dir.write("c/SWD1/Win.Ini", "x");
  EXPECT_EQ(fs.host_path("C:\\SWD1\\WIN.INI"), host("SWD1/Win.Ini"));
  next_tick();
  fs::rename(host("SWD1/Win.Ini"), host("SWD1/Other.Ini"));
  EXPECT_FALSE(fs.file_exists("C:\\SWD1\\WIN.INI"));
  EXPECT_TRUE(fs.file_exists("C:\\SWD1\\OTHER.INI"));
}

TEST(FolderNames, UpperDosNamesOfHostNames) {
  EXPECT_EQ(upper_dos_name("Win.ini"), "WIN.INI");
  EXPECT_EQ(upper_dos_name("caf\xc3\xa9.txt"), "CAF\x90.TXT");  // é in code page 850 is 0x82, É 0x90
  EXPECT_FALSE(valid_entry_name(".."));
  EXPECT_FALSE(valid_entry_name("a/b"));
  EXPECT_FALSE(valid_entry_name(std::string_view("a\0b", 3)));
  EXPECT_TRUE(valid_entry_name("A.B"));
}

}  // namespace
}  // namespace dos
