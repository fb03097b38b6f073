// The settings module remembers the lines of the files it read or wrote last; a
// lookup must still give what a full scan of the file as it is now gives, after
// any outside change: a write in place of the same size (also with its time put
// back), a replacement by rename, a file removed, and after our own write of a
// name with a line break.
#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "common/ini.h"
#include "testing/program_run.h"
#include "testing/temp_drive.h"

namespace {

namespace fs = std::filesystem;
constexpr std::string_view kFile = "C:\\CACHE.INI";

std::string lookup(testkit::ProgramRun& run, std::string_view section = "S") {
  return common::ini_getini_str(run.rt(), section, "K", kFile);
}

TEST(SettingsCache, EveryOutsideChangeIsSeen) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, common::backout_flavor());
  common::ini_writeini_val(run.rt(), "S", "K", "1", kFile);
  ASSERT_EQ(lookup(run), "1");

  // Same size, written in place by another program; its modification time moves on.
  {
    std::fstream in_place(drive.host("CACHE.INI"), std::ios::in | std::ios::out | std::ios::binary);
    in_place.seekp(7);
    in_place << '2';
  }
  fs::last_write_time(drive.host("CACHE.INI"), fs::file_time_type::clock::now() + std::chrono::seconds(2));
  EXPECT_EQ(lookup(run), "2");

  // Written in place again, its modification time then put back as it was: the
  // change time still tells.
  const fs::file_time_type before = fs::last_write_time(drive.host("CACHE.INI"));
  {
    std::fstream in_place(drive.host("CACHE.INI"), std::ios::in | std::ios::out | std::ios::binary);
    in_place.seekp(7);
    in_place << '5';
  }
  fs::last_write_time(drive.host("CACHE.INI"), before);
  EXPECT_EQ(lookup(run), "5");

  // Replaced by a new file renamed over it.
  drive.write("OTHER.INI", "[S]\r\nK=3\r\n");
  fs::rename(drive.host("OTHER.INI"), drive.host("CACHE.INI"));
  EXPECT_EQ(lookup(run), "3");

  // Removed: nothing is found, and a write starts a new file.
  fs::remove(drive.host("CACHE.INI"));
  EXPECT_EQ(lookup(run), "");
  common::ini_writeini_val(run.rt(), "S", "K", "4", kFile);
  EXPECT_EQ(drive.read("CACHE.INI"), "[S]\r\nK=4\r\n");
  EXPECT_EQ(lookup(run), "4");
}

TEST(SettingsCache, ANameWithALineBreakReadsAsTheFileDoes) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, common::backout_flavor());
  common::ini_writeini_val(run.rt(), "A\r\n[S]", "K", "5", kFile);
  // The file now holds the header "[A", the line "[S]]" and K=5 below it.
  EXPECT_EQ(lookup(run), "5");
  EXPECT_EQ(lookup(run, "A\r\n[S]"), "");
}

}  // namespace
