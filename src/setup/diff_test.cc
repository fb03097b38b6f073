/*
 * Runs the diff command on a SetupDrive and checks its exit status, its report and its error text.
 * saved_setup brings up configuration 3 with copies equal to the files in place, so a reported
 * difference comes from what a test writes or removes afterwards. The change has to follow
 * saved_setup, which itself writes live files, copies and the file list. keep_copies stores the
 * copies plain or archived, and two builders lay out Program Manager group files byte by byte.
 */
#include "setup/diff.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <utility>

#include "setup/setup_fixture.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

using Files = std::vector<std::pair<std::string, std::string>>;  // stored name, bytes

const std::string kWin = "[windows]\r\nload=clock.exe\r\n";

// Writes the copies into SWD3.ZIP (archived) or as plain files of SWD3\.
void keep_copies(SetupDrive& d, const Files& files, bool archived) {
  if (!archived) {
    for (const auto& [name, bytes] : files) d.write("SWAPDESK/SWD3/" + name, bytes);
    return;
  }
  int error = 0;
  // ZIP_TRUNCATE starts the archive afresh, so a second call replaces the copies that saved_setup
  // stored instead of adding to them.
  zip_t* zip = zip_open(d.host("SWAPDESK/SWD3/SWD3.ZIP").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_TRUE(zip);
  // libzip does not copy the buffer and reads it when the archive is closed. The loop therefore
  // takes the bytes by reference, and the files have to outlive zip_close.
  for (const auto& [name, bytes] : files)
    ASSERT_GE(zip_file_add(zip, name.c_str(), zip_source_buffer(zip, bytes.data(), bytes.size(), 0), 0), 0);
  ASSERT_EQ(zip_close(zip), 0);
}

// Configuration 3 saving C:\WINDOWS\*.INI and C:\DATA\*.TXT, its copies the same
// as the files in place.
void saved_setup(SetupDrive& d, bool archived) {
  d.write("WINDOWS/WIN.INI", kWin);
  d.write("DATA/A.TXT", "aaaaa");
  ASSERT_EQ(d.run({"new", "3", "Office", "C:\\WINDOWS\\*.INI", "C:\\DATA\\*.TXT"}), kOk);
  // SYSTEM.INI also matches C:\WINDOWS\*.INI, so its present bytes are stored as a copy too. Left
  // out, it would be reported as new on an unchanged drive.
  keep_copies(d, {{"WIN.INI", kWin}, {"SYSTEM.INI", d.read("WINDOWS/SYSTEM.INI").value_or("")}, {"A.TXT", "aaaaa"}},
              archived);
  // Sn names the stored copy and Dn its place. This list has to agree with the names given to
  // keep_copies, since the diff pairs copy and file through it.
  d.write("SWAPDESK/FILES3.INI",
          "[Copy_Files]\r\nS1=A.TXT\r\nD1=C:\\DATA\\A.TXT\r\nS2=WIN.INI\r\nD2=C:\\WINDOWS\\WIN.INI\r\n"
          "S3=SYSTEM.INI\r\nD3=C:\\WINDOWS\\SYSTEM.INI\r\nNumber=3\r\n");
}

TEST(SetupDiff, TellsEachKindOfDifferenceForPlainAndArchivedCopies) {
  // The report is the expected start of the output, not all of it: the line for A.TXT goes on with
  // modification times, which differ from run to run.
  struct Case {
    const char* what;
    void (*change)(SetupDrive&);
    const char* report;
  } cases[] = {
      {"nothing", [](SetupDrive&) {}, ""},
      {"settings value", [](SetupDrive& d) { d.write("WINDOWS/WIN.INI", "[windows]\r\nload=sol.exe\r\n"); },
       "changed C:\\WINDOWS\\WIN.INI\n  WIN.INI [windows] load: clock.exe -> sol.exe\n"},
      {"other file", [](SetupDrive& d) { d.write("DATA/A.TXT", "aaaaaaa"); },
       "changed C:\\DATA\\A.TXT\n  A.TXT size 5 -> 7, modified "},
      {"new file", [](SetupDrive& d) { d.write("DATA/B.TXT", "b"); }, "new C:\\DATA\\B.TXT\n"},
      {"missing file", [](SetupDrive& d) { fs::remove(d.host("DATA/A.TXT")); }, "missing C:\\DATA\\A.TXT\n"},
  };
  for (const bool archived : {false, true}) {
    for (const Case& c : cases) {
      // A new drive for each case keeps one change from showing up in the next case's report.
      SetupDrive d;
      saved_setup(d, archived);
      c.change(d);
      const int status = d.run({"diff", "3"});
      const std::string where = std::string(c.what) + (archived ? ", archived\n" : ", plain\n") + d.out();
      // kRefused is also the status for differences found, so a case with an empty report is the
      // one that expects kOk.
      EXPECT_EQ(status, *c.report ? kRefused : kOk) << where << d.err();
      EXPECT_EQ(d.out().substr(0, std::string(c.report).size()), c.report) << where;
      // The comparison above holds for any output when the report is empty, as its prefix has
      // length 0. The unchanged case needs this check for silence.
      if (!*c.report) {
        EXPECT_EQ(d.out(), "") << where;
      }
    }
  }
}

TEST(SetupDiff, TellsSettingsKeyByKeySectionBySection) {
  SetupDrive d;
  saved_setup(d, false);
  // Against the live file below, load changes, beep goes and spooler comes, while the empty run=
  // stays equal. Desktop and Pattern differ in case alone and must give no line. The section
  // [fonts] exists on the live side only, so its key is told as added.
  d.write("SWAPDESK/SWD3/WIN.INI",
          "[windows]\r\nload=clock.exe\r\nrun=\r\nbeep=yes\r\n[desktop]\r\nPattern=(None)\r\n");
  d.write("WINDOWS/WIN.INI",
          "[windows]\r\nload=sol.exe\r\nrun=\r\nspooler=yes\r\n[Desktop]\r\npattern=(None)\r\n"
          "[fonts]\r\nArial=ARIAL.FON\r\n");
  EXPECT_EQ(d.run({"diff", "3"}), kRefused);
  EXPECT_EQ(d.out(),
            "changed C:\\WINDOWS\\WIN.INI\n"
            "  WIN.INI [windows] load: clock.exe -> sol.exe\n"
            "  WIN.INI [windows] removed beep=yes\n"
            "  WIN.INI [windows] added spooler=yes\n"
            "  WIN.INI [fonts] added Arial=ARIAL.FON\n");
}

// A group file whose title offset (the word at byte 22) points just past itself.
std::string group_file(const std::string& title) {
  // Four bytes of mark and 18 NULs put the word at byte 22; it ends at byte 24, which is its value
  // 0x18. The explicit length 2 keeps the NUL that would otherwise end the literal.
  return std::string("PMCC") + std::string(18, '\0') + std::string("\x18\0", 2) + title + '\0';
}

// These group files are too short for an item table: "Office" gives 24 + 7 = 31 bytes, while the
// count ends at byte 34. The title is thus the one difference to tell.
TEST(SetupDiff, TellsAGroupFileByItsTitle) {
  SetupDrive d;
  saved_setup(d, true);
  // Replaces the include entries, dropping C:\WINDOWS\*.INI. Otherwise the PROGMAN.INI written
  // next would be matched by it and reported as new. Progman=1 brings the group files in.
  d.write("SWAPDESK/INCL3.INI", "[INCLUDE]\r\nNumber=1\r\nP1=C:\\DATA\\*.TXT\r\nProgman=1\r\n");
  d.write("WINDOWS/PROGMAN.INI", "[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\n");
  d.write("WINDOWS/MAIN.GRP", group_file("Office"));
  // G2 keeps the saved title of the second entry, the left side of the expected title line.
  d.write("SWAPDESK/FILES3.INI",
          "[Copy_Files]\r\nS1=A.TXT\r\nD1=C:\\DATA\\A.TXT\r\nS2=MAIN.GRP\r\nD2=C:\\WINDOWS\\MAIN.GRP\r\n"
          "G2=Main\r\nNumber=2\r\n");
  keep_copies(d, {{"A.TXT", "aaaaa"}, {"MAIN.GRP", group_file("Main")}}, true);
  EXPECT_EQ(d.run({"diff", "3"}), kRefused);
  EXPECT_EQ(d.out(), "changed C:\\WINDOWS\\MAIN.GRP\n  MAIN.GRP title: Main -> Office\n");
}

// A group file with its item table: the count at byte 32, the record offsets
// from byte 34, each record's name and command offsets at +18 and +20.
std::string group_with_items(const std::vector<std::pair<std::string, std::string>>& items) {
  auto word = [](std::size_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  // For two items the records start at 34 + 4 = 38 and, at 24 bytes each, the texts at 38 + 48 =
  // 86.
  const std::size_t records_at = 34 + 2 * items.size();
  std::string texts, records, table;
  std::size_t text_at = records_at + 24 * items.size();
  for (std::size_t i = 0; i < items.size(); ++i) {
    table += word(records_at + 24 * i);
    // Each text takes its length plus a NUL: Clock at 86 puts CLOCK.EXE at 92 and the next item's
    // name at 102.
    const std::size_t name_at = text_at, command_at = name_at + items[i].first.size() + 1;
    text_at = command_at + items[i].second.size() + 1;
    records += std::string(18, '\0') + word(name_at) + word(command_at) + std::string(2, '\0');
    texts += items[i].first + '\0' + items[i].second + '\0';
  }
  std::string bytes = "PMCC" + std::string(28, '\0') + word(items.size()) + table + records + texts;
  // The title goes at the very end, so its offset is the size before it is appended. Replacing two
  // bytes by two leaves that size and the other offsets as they were.
  return bytes.replace(22, 2, word(bytes.size())) + "Main" + '\0';
}

// Both versions carry the title Main and the item Clock, so neither may appear as a difference;
// only Solitaire and Write do.
TEST(SetupDiff, TellsTheItemsAGroupFileLostAndGained) {
  SetupDrive d;
  saved_setup(d, false);
  d.write("SWAPDESK/INCL3.INI", "[INCLUDE]\r\nNumber=1\r\nP1=C:\\DATA\\*.TXT\r\nProgman=1\r\n");
  d.write("WINDOWS/PROGMAN.INI", "[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\n");
  d.write("WINDOWS/MAIN.GRP", group_with_items({{"Clock", "CLOCK.EXE"}, {"Write", "WRITE.EXE"}}));
  d.write("SWAPDESK/FILES3.INI",
          "[Copy_Files]\r\nS1=A.TXT\r\nD1=C:\\DATA\\A.TXT\r\nS2=MAIN.GRP\r\nD2=C:\\WINDOWS\\MAIN.GRP\r\n"
          "G2=Main\r\nNumber=2\r\n");
  keep_copies(d, {{"A.TXT", "aaaaa"}, {"MAIN.GRP", group_with_items({{"Clock", "CLOCK.EXE"}, {"Solitaire", "SOL.EXE"}})}},
              false);
  EXPECT_EQ(d.run({"diff", "3"}), kRefused);
  EXPECT_EQ(d.out(), "changed C:\\WINDOWS\\MAIN.GRP\n  MAIN.GRP removed item Solitaire (SOL.EXE)\n"
                     "  MAIN.GRP added item Write (WRITE.EXE)\n");
}

// One WIN.INI edit, two added text files and one removed give three different counts to tell
// apart, except that changed and missing are both 1.
TEST(SetupDiff, StatGivesTheCountsOnly) {
  SetupDrive d;
  saved_setup(d, true);
  d.write("WINDOWS/WIN.INI", "[windows]\r\nload=sol.exe\r\n");
  d.write("DATA/B.TXT", "b");
  d.write("DATA/C.TXT", "c");
  fs::remove(d.host("DATA/A.TXT"));
  EXPECT_EQ(d.run({"diff", "3", "--stat"}), kRefused);
  EXPECT_EQ(d.out(), "changed 1, new 2, missing 1\n");
}

// With --stat the line of zeros is still printed, whereas a plain diff without differences prints
// nothing.
TEST(SetupDiff, StatWithoutDifferencesEndsWithStatusZero) {
  SetupDrive d;
  saved_setup(d, false);
  EXPECT_EQ(d.run({"diff", "3", "--stat"}), kOk);
  EXPECT_EQ(d.out(), "changed 0, new 0, missing 0\n");
}

// The data directory's own files are neither taken by a save nor put back by a
// restore: a wildcard over the data directory and a hand-made file list entry
// naming the settings file make no difference.
TEST(SetupDiff, PassesOverTheDataDirectorysOwnFiles) {
  SetupDrive d;
  saved_setup(d, false);
  // The wildcard covers FILES3.INI, which exists there and has no saved copy. It would count as
  // new if the data directory's files were not passed over.
  ASSERT_EQ(d.run({"include", "3", "C:\\SWAPDESK\\*.INI"}), kOk);
  d.write("SWAPDESK/SWD3/KTOSWD.INI", "[Swapdesk_Setup]\r\n");
  d.write("SWAPDESK/FILES3.INI", d.read("SWAPDESK/FILES3.INI").value() +
                                     "S4=KTOSWD.INI\r\nD4=C:\\SWAPDESK\\KTOSWD.INI\r\nNumber=4\r\n");
  EXPECT_EQ(d.run({"diff", "3", "--stat"}), kOk) << d.out();
  EXPECT_EQ(d.out(), "changed 0, new 0, missing 0\n");
}

TEST(SetupDiff, RefusesWhatItCannotCompare) {
  // A well-formed command that cannot be carried out ends with kRefused, a wrong form of the
  // command with kUsage.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"diff", "7"}, kRefused, "configuration 7 was never set up"},
      {{"diff", "x"}, kRefused, "is not a configuration number"},
      {{"diff"}, kUsage, "usage: swdsetup diff N [--stat]"},
      {{"diff", "3", "--all"}, kUsage, "usage: swdsetup diff N [--stat]"},
  };
  for (const Case& c : cases) {
    SetupDrive d;
    saved_setup(d, false);
    EXPECT_EQ(d.run(c.args), c.status) << c.message;
    // The message is looked for anywhere in the error text, so words around it do not matter.
    // Standard output has to stay empty.
    EXPECT_NE(d.err().find(c.message), std::string::npos) << d.err();
    EXPECT_EQ(d.out(), "") << c.message;
  }
}

TEST(SetupDiff, WritesNothing) {
  for (const bool archived : {false, true}) {
    SetupDrive d;
    saved_setup(d, archived);
    d.write("WINDOWS/WIN.INI", "[windows]\r\nload=sol.exe\r\n");
    d.write("DATA/B.TXT", "b");
    // Taken after the changes, so that both calls have differences to report while the drive's
    // state must stay equal. The archived round covers reading from the ZIP file as well.
    const auto before = d.state();
    EXPECT_EQ(d.run({"diff", "3"}), kRefused);
    EXPECT_EQ(d.run({"diff", "3", "--stat"}), kRefused);
    EXPECT_EQ(d.state(), before);
  }
}

}  // namespace
}  // namespace setup
