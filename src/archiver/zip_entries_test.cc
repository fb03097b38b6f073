/*
 * Runs the libzip wrappers on files in a temporary directory: names must come back in index order
 * and in UTF-8, and a failed open must give null with libzip's code.
 */
#include "archiver/zip_entries.h"

#include <gtest/gtest.h>

#include "testing/temp_drive.h"

namespace archiver {
namespace {

TEST(ZipEntries, NamesInIndexOrderAsUtf8) {
  const testkit::TempDrive dir;
  const std::filesystem::path path = dir.root() / "A.ZIP";
  {
    ZipPtr za = open_zip(path, ZIP_CREATE);
    ASSERT_TRUE(za);
    for (const char* name : {"WIN.INI", "\xC3\x89T\xC3\x89.TXT", "a.bat"})
      ASSERT_GE(zip_file_add(za.get(), name, zip_source_buffer(za.get(), "x", 1, 0), ZIP_FL_ENC_UTF_8), 0);
    // The entries reach the disk here. A successful zip_close frees the handle, so release() gives
    // up ownership first; otherwise ZipPtr would discard it again.
    ASSERT_EQ(zip_close(za.release()), 0);
  }
  const ZipPtr za = open_zip(path, ZIP_RDONLY);
  ASSERT_TRUE(za);
  EXPECT_EQ(entry_names(za.get()),
            (std::vector<std::optional<std::string>>{"WIN.INI", "\xC3\x89T\xC3\x89.TXT", "a.bat"}));
}

TEST(ZipEntries, AnythingButAnArchiveOpensToNullWithTheError) {
  const testkit::TempDrive dir;
  int error = 0;
  EXPECT_FALSE(open_zip(dir.write("BROKEN.ZIP", "not an archive"), ZIP_RDONLY, &error));
  EXPECT_EQ(error, ZIP_ER_NOZIP);
  EXPECT_FALSE(open_zip(dir.root() / "NONE.ZIP", ZIP_RDONLY, &error));
  EXPECT_EQ(error, ZIP_ER_NOENT);
}

}  // namespace
}  // namespace archiver
