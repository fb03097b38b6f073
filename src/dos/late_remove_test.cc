#include "dos/late_remove.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testing/temp_drive.h"

namespace dos {
namespace {

namespace fs = std::filesystem;

TEST(RemoveFolderLater, RemovesTheFilesAndTheFolderOnce) {
  testkit::TempDrive drive;
  for (int i = 0; i < 2000; ++i) drive.write("OLD/F" + std::to_string(i) + ".DAT", "x");
  drive.write("OLD/.hidden", "x");
  remove_folder_later(drive.host("OLD"));
  wait_for_removals();
  EXPECT_FALSE(fs::exists(drive.host("OLD")));
}

TEST(RemoveFolderLater, TouchesNothingBeyondTheFoldersOwnEntries) {
  // A link inside goes, what it leads to stays; a folder inside stays with its
  // files, and so does the folder holding it. A link in the folder's place is
  // not followed.
  testkit::TempDrive drive;
  drive.write("KEEP/TARGET.TXT", "kept");
  drive.write("OLD/FILE.DAT", "x");
  drive.write("OLD/SUB/INNER.DAT", "kept");
  fs::create_symlink(drive.host("KEEP/TARGET.TXT"), drive.host("OLD/LINK.TXT"));
  fs::create_directory_symlink(drive.host("KEEP"), drive.host("ELSEWHERE"));
  remove_folder_later(drive.host("OLD"));
  remove_folder_later(drive.host("ELSEWHERE"));
  wait_for_removals();
  EXPECT_FALSE(fs::exists(drive.host("OLD/FILE.DAT")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(drive.host("OLD/LINK.TXT"))));
  EXPECT_EQ(drive.read("OLD/SUB/INNER.DAT"), "kept");
  EXPECT_EQ(drive.read("KEEP/TARGET.TXT"), "kept");
  EXPECT_TRUE(fs::is_symlink(drive.host("ELSEWHERE")));
}

}  // namespace
}  // namespace dos
