#include "starter/copy_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/error.h"
#include "starter/starter_testing.h"
#include "starter/status.h"

namespace starter {
namespace {

using testing::Drive;
using testing::Session;

TEST(StarterCopyKind, OnlyProgmanIniWhileStrippingGroups) {
  struct Case {
    bool strip;
    const char* source;
    bool drops;
  } cases[] = {
      {true, "C:\\WINDOWS\\PROGMAN.INI", true}, {true, "C:\\WINDOWS\\MYPROGMAN.INI", true},
      {true, "c:\\windows\\progman.ini", true}, {true, "PROGMAN.INI", true},
      {true, "ROGMAN.INI", false},              {true, "C:\\WINDOWS\\PROGMAN.IN", false},
      {true, "C:\\WINDOWS\\WIN.INI", false},    {false, "C:\\WINDOWS\\PROGMAN.INI", false},
  };
  for (const Case& c : cases) EXPECT_EQ(drops_group_lines(c.strip, c.source), c.drops) << c.source << c.strip;
}

class StarterCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.setup({});
    run.prepare();
    run.ktomain().show();
    status_showstatusdialog(run.starter(), kSavingHeading);
  }
  std::string caption(const char* label) { return run.ktomain().label(label).caption; }

  Drive drive;
  Session run{drive};
};

TEST_F(StarterCopy, ShowsBothPathsUpperCasedAndFiltersProgmanIni) {
  const std::string progman = "[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\ngroups=x\r\nStartup=Main";
  drive.write("WINDOWS/progman.ini", progman);
  std::filesystem::create_directories(drive.host("SWD/SWD3"));
  run.state().strip_groups = true;
  EXPECT_EQ(ktomod1_copy_files(run.starter(), "C:\\windows\\progman.ini", "C:\\swd\\swd3\\progman.ini"), 0);
  EXPECT_EQ(caption("Label4"), "Source file: \n\rC:\\WINDOWS\\PROGMAN.INI");
  EXPECT_EQ(caption("Label5"), "Destination file: \n\rC:\\SWD\\SWD3\\PROGMAN.INI");
  EXPECT_EQ(drive.read("SWD/SWD3/progman.ini"), "[Groups]\r\nStartup=Main\r\n");
  // Shown at once: the file lines are on the screen without an event.
  EXPECT_NE(run.script().snapshot_text().find("C:\\SWD\\SWD3\\PROGMAN.INI"), std::string::npos);
  run.state().strip_groups = false;
  EXPECT_EQ(ktomod1_copy_files(run.starter(), "C:\\WINDOWS\\PROGMAN.INI", "C:\\SWD\\SWD3\\PROGMAN.INI"), 0);
  EXPECT_EQ(drive.read("SWD/SWD3/progman.ini"), progman);
}

TEST_F(StarterCopy, MissingSourceIsNotReportedAndLeavesTheDestination) {
  drive.write("SWD/SWD3/A.INI", "old");
  EXPECT_EQ(ktomod1_copy_files(run.starter(), "C:\\WINDOWS\\A.INI", "C:\\SWD\\SWD3\\A.INI"), 53);
  EXPECT_EQ(drive.read("SWD/SWD3/A.INI"), "old");
  EXPECT_EQ(caption("Label4"), "Source file: \n\rC:\\WINDOWS\\A.INI");
}

TEST_F(StarterCopy, AMoveShowsBothPathsAsTheCopyAndCopiesProgmanIniItFilters) {
  drive.write("SWD/SWD3/A.INI", "saved");
  drive.write("WINDOWS/a.ini", "old");
  EXPECT_EQ(ktomod1_move_files(run.starter(), "C:\\SWD\\SWD3\\A.INI", "C:\\windows\\a.ini"), 0);
  EXPECT_EQ(caption("Label4"), "Source file: \n\rC:\\SWD\\SWD3\\A.INI");
  EXPECT_EQ(caption("Label5"), "Destination file: \n\rC:\\WINDOWS\\A.INI");
  EXPECT_EQ(drive.read("WINDOWS/a.ini"), "saved");
  EXPECT_FALSE(drive.exists("SWD/SWD3/A.INI")) << "moved";

  drive.write("SWD/SWD3/PROGMAN.INI", "[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\nStartup=Main\r\n");
  run.state().strip_groups = true;
  EXPECT_EQ(ktomod1_move_files(run.starter(), "C:\\SWD\\SWD3\\PROGMAN.INI", "C:\\WINDOWS\\PROGMAN.INI"), 0);
  EXPECT_EQ(drive.read("WINDOWS/PROGMAN.INI"), "[Groups]\r\nStartup=Main\r\n");
  EXPECT_TRUE(drive.exists("SWD/SWD3/PROGMAN.INI")) << "copied without its group lines";
}

// A copy into the Windows directory (also one that follows a move the system
// refuses) is written beside its destination and renamed in; only a copy into
// the staging folder is written, or linked, under the file's own name.
TEST_F(StarterCopy, OnlyTheStagingFolderIsWrittenUnderTheFilesOwnName) {
  using Put = int (*)(Starter&, std::string_view, std::string_view);
  struct Case {
    const char* name;
    Put put;
    const char* created;  // the beginning of the first name created
  } cases[] = {
      {"copy", ktomod1_copy_files, ".NEW.INI.$sw"},
      {"move the system refuses", ktomod1_move_files, ".NEW.INI.$sw"},
      {"stage", ktomod1_stage_files, "NEW.INI"},
      {"stage to pack", ktomod1_stage_to_pack, "NEW.INI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drive.write("SWD/SWD3/A.INI", "saved");
    std::filesystem::remove(drive.host("WINDOWS/NEW.INI"));
    std::vector<std::string> created;
    run.fs().set_fault_hook([&](dos::Op op, const std::string& host) -> std::optional<int> {
      if (op == dos::Op::Create) created.push_back(std::filesystem::path(host).filename().string());
      if (op == dos::Op::Rename && host.ends_with("/A.INI")) return dos::map_errno(EXDEV);
      return std::nullopt;
    });
    EXPECT_EQ(c.put(run.starter(), "C:\\SWD\\SWD3\\A.INI", "C:\\WINDOWS\\NEW.INI"), 0);
    run.fs().set_fault_hook(nullptr);
    EXPECT_EQ(drive.read("WINDOWS/NEW.INI"), "saved");
    ASSERT_FALSE(created.empty());
    EXPECT_TRUE(created.front().starts_with(c.created)) << created.front();
  }
}

}  // namespace
}  // namespace starter
