/*
 * Checks the translations behind dos::Error: a code to its message, a host errno to a code, and a
 * failed host path to the code for a missing file or a missing folder. The first two are tables
 * run through a loop that prints the failing input, so a new mapping is one more row. The last
 * works in a temporary folder, because the code depends on which folders exist.
 */
#include "dos/error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "testing/temp_drive.h"
#include "testing/thrown_code.h"

namespace dos {
namespace {

// Code 0 has an empty text, while numbers without a message of their own, such as 1, 77 and -1,
// share one fallback.
TEST(ErrorText, TableAndFallbacks) {
  const std::pair<int, const char*> cases[] = {
      {0, ""},
      {1, "Unprintable error"},
      {5, "Illegal function call"},
      {7, "Out of memory"},
      {14, "Out of string space"},
      {53, "File not found"},
      {57, "Device I/O error"},
      {58, "File already exists"},
      {61, "Disk full"},
      {64, "Bad file name"},
      {68, "Device unavailable"},
      {72, "Disk-media error"},
      {74, "Rename across disks"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      {77, "Unprintable error"},
      {340, "Control array element does not exist"},
      {380, "Invalid property value"},
      {730, "Control not found"},
      {-1, "Unprintable error"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(error_text(code), text) << code;
}

TEST(ErrorText, ErrorCarriesCodeAndText) {
  const Error error(76);
  EXPECT_EQ(error.code(), 76);
  EXPECT_STREQ(error.what(), "Path not found");
}

TEST(MapErrno, HostFailuresToCodes) {
  struct Case {
    int err;
    bool on_directory, missing_dir;
    int code;
  };
  // The flags matter where one errno has two meanings: ENOENT is 53, or 76 with missing_dir, and
  // EEXIST is 58, or 75 with on_directory.
  const Case cases[] = {
      {ENOENT, false, false, 53}, {ENOENT, false, true, 76}, {ENOTDIR, false, false, 76},
      {EACCES, false, false, 70}, {EPERM, false, false, 70},  {EROFS, false, false, 70},
      {EEXIST, false, false, 58}, {EEXIST, true, false, 75},  {ENOSPC, false, false, 61},
      {EDQUOT, false, false, 61}, {EIO, false, false, 57},    {EMFILE, false, false, 67},
      {ENFILE, false, false, 67}, {ENAMETOOLONG, false, false, 64}, {EISDIR, false, false, 75},
      {EXDEV, false, false, 74},  {ENOMEM, false, false, 7},  {EBUSY, false, false, 75},
  };
  for (const auto& c : cases) EXPECT_EQ(map_errno(c.err, c.on_directory, c.missing_dir), c.code) << c.err;
}

TEST(MapErrno, MissingFileOrMissingFolderOnTheWay) {
  testkit::TempDrive dir;
  auto code_for = [](const std::filesystem::path& host) {
    return testkit::thrown_code([&] {
      // Set right before the throw, since throw_path_errno reads errno and earlier calls could
      // change it.
      errno = ENOENT;
      throw_path_errno(host);
    });
  };
  EXPECT_EQ(code_for(dir.root() / "absent.ini"), 53);
  EXPECT_EQ(code_for(dir.root() / "absent" / "file.ini"), 76);
}

}  // namespace
}  // namespace dos
