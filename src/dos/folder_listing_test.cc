#include "dos/folder_listing.h"

#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_drive.h"

namespace dos {
namespace {

using Names = std::vector<std::string>;

class FolderListingsTest : public ::testing::Test {
 protected:
  // The names of the folder's listing that begin with `prefix`, in order.
  Names listed(std::string_view prefix = "") {
    struct stat st;
    EXPECT_EQ(::stat(drive.host("D").c_str(), &st), 0);
    const auto listing = listings.get(drive.host("D"), st);
    Names names;
    if (listing) listing->each_beginning(prefix, [&](const FolderListing::Entry& e) { names.emplace_back(e.name); });
    return names;
  }
  // Sets the folder's modification time back to `mtime`, as if nothing had
  // changed since.
  void set_back(const timespec& mtime) { drive.set_mtime("D", mtime); }

  testkit::TempDrive drive;
  FolderListings listings;
};

TEST_F(FolderListingsTest, NamesInUpperCaseOrderByPrefix) {
  for (const char* name : {"b2.ini", "B1.INI", "A.TXT", ".HIDDEN", "CAF\xC3\xA9.INI", "\xE4\xB8\xAD.INI"})
    drive.write(std::string("D/") + name);
  EXPECT_EQ(listed(), (Names{"A.TXT", "B1.INI", "b2.ini", "CAF\x82.INI"}));
  EXPECT_EQ(listed("B"), (Names{"B1.INI", "b2.ini"}));
  EXPECT_EQ(listed("CAF\x90"), (Names{"CAF\x82.INI"}));
  EXPECT_EQ(listed("D"), Names{});
}

// A listing kept from a folder that had stood unchanged is never stale: a later
// change gives the folder a later time. One changed just now is read again even
// when a change leaves it the same time, as a change in the same clock tick does.
TEST_F(FolderListingsTest, EveryChangeIsSeen) {
  drive.write("D/A.TXT");
  set_back({::time(nullptr) - 3600, 0});
  EXPECT_EQ(listed(), Names{"A.TXT"});
  drive.write("D/B.TXT");
  EXPECT_EQ(listed(), (Names{"A.TXT", "B.TXT"}));

  // A time past the clock's stands for a change within the last clock tick,
  // however long the test takes.
  const timespec just_now{::time(nullptr) + 60, 1};
  set_back(just_now);
  EXPECT_EQ(listed(), (Names{"A.TXT", "B.TXT"}));
  drive.write("D/C.TXT");
  set_back(just_now);
  EXPECT_EQ(listed(), (Names{"A.TXT", "B.TXT", "C.TXT"}));
}

}  // namespace
}  // namespace dos
