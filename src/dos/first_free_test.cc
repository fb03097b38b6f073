/*
 * Checks the search against a temporary drive: which name it settles on, and that it ends both
 * when the names run out and at a different error.
 */
#include "dos/first_free.h"

#include <gtest/gtest.h>

#include "dos/error.h"
#include "testing/temp_drive.h"
#include "testing/thrown_code.h"

namespace dos {
namespace {

TEST(CreateAtFirstFree, PassesOverNamesThatExistUpToTheLast) {
  testkit::TempDrive drive;
  const FileSystem fs(drive.env());
  drive.write("T.0");
  drive.write("T.1");
  const auto name = [&](int n) { return drive.host("T." + std::to_string(n)); };
  EXPECT_EQ(create_at_first_free(fs, 3, name).host_path(), drive.host("T.2"));
  // The call above left T.2 behind, so all three names are now taken.
  EXPECT_EQ(testkit::thrown_code([&] { create_at_first_free(fs, 3, name); }), kFileAlreadyExists);
  // Any other failure ends the search at once.
  int tried = 0;
  EXPECT_EQ(testkit::thrown_code([&] {
              create_at_first_free(fs, 3, [&](int) {
                ++tried;
                return drive.host("NONE/T");
              });
            }),
            kPathNotFound);
  // A retry would have raised the count to 3.
  EXPECT_EQ(tried, 1);
}

}  // namespace
}  // namespace dos
