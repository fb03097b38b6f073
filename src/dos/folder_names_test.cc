#include "dos/folder_names.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "dos/file.h"
#include "dos/filesystem.h"
#include "testing/temp_drive.h"
#include "testing/thrown_code.h"

namespace fs = std::filesystem;

namespace dos {
namespace {

class FolderNamesTest : public ::testing::Test {
 protected:
  FolderNamesTest() {
    dir.make_dir("c/SWD1");
    env.set("SWD_DRIVE_C", (dir.root() / "c").string());
  }
  fs::path host(const char* relative) const { return dir.root() / "c" / relative; }
  // Lets the folder's modification time move on, as it does between two programs.
  static void next_tick() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }
  // Dates the folder's last change an hour back, so that names read from it now
  // are settled.
  void age(const char* relative) const {
    fs::last_write_time(host(relative), fs::file_time_type::clock::now() - std::chrono::hours(1));
  }

  testkit::TempDrive dir;
  MapEnvironment env;
};

TEST_F(FolderNamesTest, OwnCreationsRenamesAndRemovalsKeepTheNamesRight) {
  FileSystem fs(env, dir.root() / "c");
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
  FileSystem fs(env, dir.root() / "c");
  EXPECT_FALSE(fs.file_exists("C:\\SWD1\\WIN.INI"));
  next_tick();
  dir.write("c/SWD1/Win.Ini", "x");
  EXPECT_EQ(fs.host_path("C:\\SWD1\\WIN.INI"), host("SWD1/Win.Ini"));
  next_tick();
  fs::rename(host("SWD1/Win.Ini"), host("SWD1/Other.Ini"));
  EXPECT_FALSE(fs.file_exists("C:\\SWD1\\WIN.INI"));
  EXPECT_TRUE(fs.file_exists("C:\\SWD1\\OTHER.INI"));
}

// Names read in the same tick as a change may lack a change that follows in
// that tick, and so may names the file system updated after its own change:
// neither hides an exact spelling that another program makes right after.
TEST_F(FolderNamesTest, AnExactSpellingMadeByAnotherProgramIsSeenAtOnce) {
  FileSystem fs(env, dir.root() / "c");
  EXPECT_FALSE(fs.file_exists("C:\\SWD1\\WIN.INI"));
  dir.write("c/SWD1/WIN.INI");
  EXPECT_TRUE(fs.file_exists("C:\\SWD1\\WIN.INI"));

  age("SWD1");
  EXPECT_FALSE(fs.file_exists("C:\\SWD1\\SYSTEM.INI"));  // settled names
  File::create(fs, "C:\\SWD1\\OWN.INI").close();
  dir.write("c/SWD1/SYSTEM.INI");
  EXPECT_TRUE(fs.file_exists("C:\\SWD1\\SYSTEM.INI"));
  EXPECT_EQ(fs.host_path("C:\\SWD1\\own.ini"), host("SWD1/OWN.INI"));
}

// Thirty folders whose names take far more than the budget: the names kept stay
// within it, the folders used longest ago are dropped, and every answer stays
// right, also after the file system's own changes in a kept and a dropped folder.
TEST_F(FolderNamesTest, KeptWithinTheBudgetAndRightAfterFoldersAreDropped) {
  constexpr int kFolders = 30;
  const auto folder = [&](int f) { return host("SWD1") / ("dir" + std::to_string(f)); };
  for (int f = 0; f < kFolders; ++f)
    for (int n = 0; n < 40; ++n) dir.write("c/SWD1/dir" + std::to_string(f) + "/file" + std::to_string(n) + ".ini");
  constexpr std::size_t kBudget = 16 * 1024;
  FolderNames names(kBudget);
  for (int round = 0; round < 2; ++round)
    for (int f = 0; f < kFolders; ++f) {
      EXPECT_EQ(names.match(folder(f), "FILE7.INI"), folder(f) / "file7.ini");
      EXPECT_EQ(names.match(folder(f), "FILE40.INI"), std::nullopt);
      EXPECT_LE(names.bytes(), kBudget);
    }
  EXPECT_GT(names.folders(), 1u);
  EXPECT_LT(names.folders(), static_cast<std::size_t>(kFolders));

  for (const int f : {0, kFolders - 1}) {  // dropped, kept
    fs::rename(folder(f) / "file7.ini", folder(f) / "Moved.Ini");
    names.renamed(folder(f) / "file7.ini", folder(f) / "Moved.Ini");
    dir.write("c/SWD1/dir" + std::to_string(f) + "/New.ini");
    names.added(folder(f) / "New.ini");
    EXPECT_EQ(names.match(folder(f), "FILE7.INI"), std::nullopt) << f;
    EXPECT_EQ(names.match(folder(f), "MOVED.INI"), folder(f) / "Moved.Ini") << f;
    EXPECT_EQ(names.match(folder(f), "NEW.INI"), folder(f) / "New.ini") << f;
    EXPECT_EQ(names.match(folder(f), "FILE8.INI"), folder(f) / "file8.ini") << f;
  }
}

// 中国.INI and 日本.INI would both come to ??.INI through a lossy conversion, and
// the raw \xFF.INI to ?.INI: none of them is a DOS name, in the names read or
// in the names the file system reports.
TEST_F(FolderNamesTest, HostNamesWithoutAnExactFormMatchNoDosName) {
  for (const char* name : {"\xE4\xB8\xAD\xE5\x9B\xBD.INI", "\xE6\x97\xA5\xE6\x9C\xAC.INI", "\xFF.INI",
                           "Caf\xC3\xA9.ini", "\xC3\xBC\xE2\x95\x94.INI"})
    dir.write(std::string("c/SWD1/") + name);
  FolderNames names;
  const fs::path folder = host("SWD1");
  for (const char* dos : {"??.INI", "?.INI", "\xFF.INI"})
    EXPECT_EQ(names.match(folder, dos), std::nullopt) << dos;
  EXPECT_EQ(names.match(folder, "CAF\x90.INI"), host("SWD1/Caf\xC3\xA9.ini"));
  EXPECT_EQ(names.match(folder, "\x9A\xC9.ini"), host("SWD1/\xC3\xBC\xE2\x95\x94.INI"));

  dir.write("c/SWD1/\xE2\x82\xAC.INI");
  names.added(host("SWD1/\xE2\x82\xAC.INI"));
  EXPECT_EQ(names.match(folder, "?.INI"), std::nullopt);
}

TEST(FolderNames, UpperDosNamesOfHostNames) {
  EXPECT_EQ(upper_dos_name("Win.ini"), "WIN.INI");
  EXPECT_EQ(upper_dos_name("caf\xc3\xa9.txt"), "CAF\x90.TXT");  // é in code page 850 is 0x82, É 0x90
  EXPECT_EQ(upper_dos_name("\xE4\xB8\xAD.ini"), std::nullopt);
  EXPECT_FALSE(valid_entry_name(".."));
  EXPECT_FALSE(valid_entry_name("a/b"));
  EXPECT_FALSE(valid_entry_name(std::string_view("a\0b", 3)));
  EXPECT_TRUE(valid_entry_name("A.B"));
}

}  // namespace
}  // namespace dos
