#include "starter/group_file.h"

#include <gtest/gtest.h>

#include "testing/program_run.h"
#include "testing/temp_drive.h"
#include "dos/error.h"

namespace starter {
namespace {

// A group file of `size` bytes whose title offset word is `offset`, with `title`
// written at that offset when it fits.
std::string group_bytes(unsigned offset, std::string_view title, std::size_t size) {
  std::string bytes(std::max<std::size_t>(size, 24), 'x');
  bytes[22] = static_cast<char>(offset & 0xFF);
  bytes[23] = static_cast<char>(offset >> 8);
  if (offset + title.size() <= bytes.size()) bytes.replace(offset, title.size(), title);
  bytes.resize(size);
  return bytes;
}

TEST(GroupTitle, ReadsUpToTheNulTheEndOrTheLimit) {
  using std::string_literals::operator""s;
  struct Case {
    const char* what;
    std::string bytes;
    std::string title;
  } cases[] = {
      {"at offset 300", group_bytes(300, "Main\0after"s, 400), "Main"},
      {"at the largest offset", group_bytes(0xFFFF, "Last\0"s, 0x10004), "Last"},
      {"inside the header", group_bytes(20, "", 30), "xx\x14"},  // the word's own bytes, then its NUL
      {"no NUL before the end", group_bytes(40, "Games", 45), "Games"},
      {"empty title", group_bytes(40, "\0"s, 50), ""},
      {"cut to the limit", group_bytes(40, std::string(200, 'T') + "\0"s, 300), std::string(145, 'T')},
      {"offset past the end", group_bytes(500, "Lost", 100), ""},
      {"offset at the end", group_bytes(100, "", 100), ""},
      {"shorter than the offset word", std::string(23, 'x'), ""},
      {"shorter than the header", std::string(10, 'x'), ""},
      {"empty file", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDrive drive;
    testkit::ProgramRun run(drive, common::starter_flavor());
    drive.write("MAIN.GRP", c.bytes);
    EXPECT_EQ(read_group_title(run.fs(), "C:\\MAIN.GRP", 145), c.title);
  }
}

TEST(GroupTitle, WithoutLimitReadsTheWholeTitle) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, common::starter_flavor());
  drive.write("LONG.GRP", group_bytes(30, std::string(5000, 'L'), 5030));
  EXPECT_EQ(read_group_title(run.fs(), "C:\\LONG.GRP", SIZE_MAX), std::string(5000, 'L'));
}

TEST(GroupTitle, AMissingFileIsAnError) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, common::starter_flavor());
  try {
    read_group_title(run.fs(), "C:\\NONE.GRP", 145);
    FAIL() << "no error";
  } catch (const dos::Error& e) {
    EXPECT_EQ(e.code(), 53);
  }
}

}  // namespace
}  // namespace starter
