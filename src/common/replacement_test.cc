#include "common/replacement.h"

#include <gtest/gtest.h>

#include "common/test_drive.h"

namespace common {
namespace {

const std::vector<std::string> kNone;

// Two writers of one file at once each write their own temporary file: neither
// removes the other's, and each rename puts a whole file in place.
TEST(ReplacementFile, WritersOfOneFileAtOnceKeepApart) {
  TestDrive drive(starter_flavor());
  drive.put("KTOSWD.INI", "old");
  {
    ReplacementFile first(drive.rt, "C:\\KTOSWD.new");
    ReplacementFile second(drive.rt, "C:\\KTOSWD.new");
    first.create().write("first");
    second.create().write("second");
    EXPECT_EQ(first.path(), "C:\\" + first_temp_name("KTOSWD.new"));
    EXPECT_NE(second.path(), first.path());
    first.commit("C:\\KTOSWD.INI");
    EXPECT_EQ(drive.get("KTOSWD.INI"), "first");
    second.commit("C:\\KTOSWD.INI");
  }
  EXPECT_EQ(drive.get("KTOSWD.INI"), "second");
  EXPECT_EQ(drive.names_beginning("KTOSWD.new"), kNone);
}

// A writer that ends without its rename removes its own file and no other.
TEST(ReplacementFile, AnUnfinishedWriterRemovesOnlyItsOwnFile) {
  TestDrive drive(starter_flavor());
  drive.put("WIN.INI", "old");
  drive.put("WIN.INI.$sw", "another writer's");
  {
    ReplacementFile beside(drive.rt, "C:\\WIN.INI", drive.fs.find("C:\\WIN.INI"), ".$sw");
    beside.create().write("half");
    EXPECT_EQ(beside.path(), "C:\\" + first_temp_name(".WIN.INI.$sw"));
    ReplacementFile plain(drive.rt, "C:\\WIN.INI.$sw");
    plain.create().write("half");
    EXPECT_EQ(drive.names_beginning("WIN.INI.$sw").size(), 2u);
    EXPECT_EQ(drive.names_beginning(".WIN.INI.$sw").size(), 1u);
    EXPECT_EQ(drive.fs.find_files("C:\\*.*"), (std::vector<std::string>{"WIN.INI", "WIN.INI.$sw", plain.path().substr(3)}))
        << "the file beside its target is hidden from every listing";
  }
  EXPECT_EQ(drive.get("WIN.INI"), "old");
  EXPECT_EQ(drive.names_beginning(".WIN.INI.$sw"), std::vector<std::string>{});
  EXPECT_EQ(drive.names_beginning("WIN.INI.$sw"), std::vector<std::string>{"WIN.INI.$sw"});
  EXPECT_EQ(drive.get("WIN.INI.$sw"), "another writer's");
}

}  // namespace
}  // namespace common
