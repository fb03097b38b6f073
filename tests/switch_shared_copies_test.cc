// A plain save followed by its restore stages the Windows files that the restore
// replaces as second names instead of copies. Run whole in-process on a
// temporary drive in line mode: after every run, however it ended, each saved
// copy is a file of its own holding what was saved, so that a later change to a
// Windows file never reaches a saved configuration; and a run cut off while the
// names were shared has the next run give the copies files of their own.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "starter/shared_copies.h"
#include "starter/starter_testing.h"

namespace starter {
namespace {

namespace fs = std::filesystem;
using testing::Drive;
using testing::Session;
using testkit::RecordingRunner;

constexpr std::string_view kFileList5 =
    "[Copy_Files]\r\nNumber=3\r\nS1=WIN.INI\r\nD1=C:\\WINDOWS\\WIN.INI\r\nS2=SYSTEM.INI\r\n"
    "D2=C:\\WINDOWS\\SYSTEM.INI\r\nS3=LINKED.INI\r\nD3=C:\\WINDOWS\\LINKED.INI\r\n";

// The Windows files of configuration 3 (current), which its save takes: WIN.INI
// and SYSTEM.INI, which configuration 5's restore replaces; LINKED.INI, which
// it replaces too but which has a second name on the drive; and EXTRA.INI,
// which configuration 5 does not hold.
const std::vector<std::string> kSaved = {"WIN.INI", "SYSTEM.INI", "LINKED.INI", "EXTRA.INI"};

std::string old_content(const std::string& name) { return "[" + name + "]\r\nsaved=3\r\n"; }
std::string new_content(const std::string& name) { return "[" + name + "]\r\nsaved=5\r\n"; }

void lay_out(const Drive& drive) {
  drive.write("SWD/KTOSWD.INI", "[Swapdesk_Setup]\r\nActive3=-1\r\nActive5=-1\r\nSWD_CURRENT=3\r\n");
  drive.write("WINDOWS/SWDUSER.INI", "[SWDUSER]\r\nLAST_USER=\r\n");
  std::string include = "[INCLUDE]\r\nNumber=" + std::to_string(kSaved.size()) + "\r\n";
  for (std::size_t i = 0; i < kSaved.size(); ++i) {
    include += "P" + std::to_string(i + 1) + "=C:\\WINDOWS\\" + kSaved[i] + "\r\n";
    drive.write("WINDOWS/" + kSaved[i], old_content(kSaved[i]));
  }
  drive.write("SWD/INCLGLBL.INI", include);
  fs::create_hard_link(drive.host("WINDOWS/LINKED.INI"), drive.host("LINKED.BAK"));
  fs::create_directories(drive.host("SWD/SWD3"));
  for (const char* name : {"WIN.INI", "SYSTEM.INI", "LINKED.INI"}) drive.write(std::string("SWD/SWD5/") + name, new_content(name));
  drive.write("SWD/FILES5.INI", kFileList5);
}

struct stat lstat_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Each saved copy of configuration 3 holds its old content in a file that no
// other name shares; a change to the Windows file afterwards leaves it so.
void expect_saved_apart(const Drive& drive) {
  for (const std::string& name : kSaved) {
    SCOPED_TRACE(name);
    const fs::path copy = drive.host("SWD/SWD3/" + name);
    EXPECT_EQ(drive.read("SWD/SWD3/" + name), old_content(name));
    EXPECT_EQ(lstat_of(copy).st_nlink, 1u);
    std::ofstream(drive.host("WINDOWS/" + name), std::ios::app) << "changed=1\r\n";
    EXPECT_EQ(drive.read("SWD/SWD3/" + name), old_content(name));
  }
}

bool journal_stands(const Drive& drive) { return fs::exists(drive.host("SWD/SWDJRNL.INI")); }

TEST(SharedCopies, EveryDestinationOfALongFileListIsFound) {
  // More entries than one reading of the file list takes; every tenth names a
  // file that does not exist, and one file on the drive is named by none.
  constexpr int kEntries = 2500;
  Drive drive;
  std::string list = "[Copy_Files]\r\n";
  for (int k = 1; k <= kEntries; ++k) {
    const std::string name = "F" + std::to_string(k) + ".DAT";
    if (k % 10 != 0) drive.write("WINDOWS/" + name, name);
    list += "S" + std::to_string(k) + "=" + name + "\r\nD" + std::to_string(k) + "=C:\\WINDOWS\\" + name + "\r\n";
  }
  drive.write("SWD/FILES5.INI", list + "Number=" + std::to_string(kEntries) + "\r\n");
  drive.write("WINDOWS/OTHER.DAT", "other");
  Session run(drive);
  const ReplacedFiles replaced = ReplacedFiles::of(run.rt(), config_in("5", "C:\\SWD\\SWD5\\", "C:\\SWD\\FILES5.INI"));
  int found = 0;
  for (int k = 1; k <= kEntries; ++k) {
    if (k % 10 != 0) found += replaced.contains(lstat_of(drive.host("WINDOWS/F" + std::to_string(k) + ".DAT")));
  }
  EXPECT_EQ(found, kEntries - kEntries / 10);
  EXPECT_FALSE(replaced.contains(lstat_of(drive.host("WINDOWS/OTHER.DAT"))));
}

TEST(SharedCopies, ASwitchLeavesEverySavedCopyAFileOfItsOwn) {
  Drive drive;
  lay_out(drive);
  const ino_t win_ini = lstat_of(drive.host("WINDOWS/WIN.INI")).st_ino;
  RecordingRunner runner;
  Session run(drive, "", &runner);
  EXPECT_EQ(run.run("/5P").status, 0) << run.err();
  EXPECT_EQ(lstat_of(drive.host("SWD/SWD3/WIN.INI")).st_ino, win_ini) << "saved without a copy of its data";
  for (const char* name : {"WIN.INI", "SYSTEM.INI", "LINKED.INI"})
    EXPECT_EQ(drive.read(std::string("WINDOWS/") + name), new_content(name));
  EXPECT_EQ(drive.read("LINKED.BAK"), old_content("LINKED.INI")) << "the other name keeps the old file";
  EXPECT_FALSE(journal_stands(drive));
  expect_saved_apart(drive);
}

TEST(SharedCopies, ARestoreThatLeavesAFileInPlaceStillSavesItApart) {
  struct Case {
    const char* name;
    const char* fails;  // the host file whose creation fails, if any
    const char* missing;  // the saved copy of configuration 5 that is missing, if any
    const char* input;
    bool journal;  // the journal stands for the next run
    bool read_only = false;  // SYSTEM.INI is read-only, which the restore refuses to replace
  } cases[] = {
      {"a saved copy missing, the run goes on", nullptr, "SWD/SWD5/SYSTEM.INI", "", false},
      {"configuration 5 missing, nothing restored", nullptr, "SWD/SWD5", "", false},
      {"disk full, answered Yes", "WINDOWS/.SYSTEM.INI", nullptr, "y\n", false},
      {"disk full, answered No", "WINDOWS/.SYSTEM.INI", nullptr, "n\n", true},
      {"read-only, answered Yes", nullptr, nullptr, "y\n", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drive drive;
    lay_out(drive);
    if (c.missing) fs::remove_all(drive.host(c.missing));
    if (c.read_only) fs::permissions(drive.host("WINDOWS/SYSTEM.INI"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    RecordingRunner runner;
    Session run(drive, c.input, &runner);
    if (c.fails) run.fs().set_fault_hook(testing::fail_create(c.fails, 61));
    EXPECT_EQ(run.run("/5P").status, 1);
    run.fs().set_fault_hook(nullptr);
    EXPECT_EQ(drive.read("WINDOWS/SYSTEM.INI"), old_content("SYSTEM.INI"));
    EXPECT_EQ(journal_stands(drive), c.journal);
    if (c.read_only) {
      EXPECT_EQ(lstat_of(drive.host("SWD/SWD3/SYSTEM.INI")).st_mode & 0777, 0444u);
    }
    expect_saved_apart(drive);
  }
}

TEST(SharedCopies, ARunCutOffWhileCopiesSharedTheirFilesHasTheNextSeparateThem) {
  // The state a cut leaves: configuration 3's saved copies of the files that
  // configuration 5 replaces are second names of the Windows files, the others
  // copies, and the journal records the save's commit or the restore begun.
  struct Case {
    const char* name;
    const char* journal;
  } cases[] = {
      {"cut after the commit", "[Switch_Journal]\r\nStep=Commit\r\nConfig=3\r\nSource=\r\nPacked=0\r\n"},
      {"cut in the restore", "[Switch_Journal]\r\nStep=Restore\r\nConfig=5\r\nSource=3\r\nPacked=0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drive drive;
    lay_out(drive);
    std::string list = "[COPY_FILES]\r\n";
    for (std::size_t i = 0; i < kSaved.size(); ++i) {
      if (i < 2) {
        fs::create_hard_link(drive.host("WINDOWS/" + kSaved[i]), drive.host("SWD/SWD3/" + kSaved[i]));
      } else {
        drive.write("SWD/SWD3/" + kSaved[i], old_content(kSaved[i]));
      }
      const std::string k = std::to_string(i + 1);
      list += "S" + k + "=" + kSaved[i] + "\r\nD" + k + "=C:\\WINDOWS\\" + kSaved[i] + "\r\n";
    }
    drive.write("SWD/FILES3.INI", list + "NUMBER=" + std::to_string(kSaved.size()) + "\r\n");
    // Configuration 5 lacks SYSTEM.INI: a completed restore leaves it in place.
    fs::remove(drive.host("SWD/SWD5/SYSTEM.INI"));
    drive.write("SWD/SWDJRNL.INI", c.journal);
    RecordingRunner runner;
    Session run(drive, "", &runner);
    // The current configuration selected: the run completes the cut switch and
    // ends.
    const bool restoring = std::string_view(c.journal).find("Restore") != std::string_view::npos;
    run.run(restoring ? "/5P" : "/3P");
    EXPECT_FALSE(journal_stands(drive));
    EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), restoring ? new_content("WIN.INI") : old_content("WIN.INI"));
    EXPECT_EQ(run.setting("SWD_CURRENT"), restoring ? "5" : "3");
    expect_saved_apart(drive);
  }
}

}  // namespace
}  // namespace starter
