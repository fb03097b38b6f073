/*
 * Runs swdsetup commands through a SetupDrive and compares the exit status, the captured output
 * and the exact bytes of the files under SWAPDESK. A test builds its own drive, brings it to a
 * starting state with earlier commands or with files written by hand, then runs the command under
 * test. State carries over from run to run on one drive, while d.err() and d.out() hold the text
 * of the latest run. Failures come from a fault hook on file operations, from a folder, link or
 * fifo put in a file's place, or from a lock held elsewhere.
 */
#include "setup/commands.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>

#include <gtest/gtest.h>

#include "dos/dir_lock.h"
#include "dos/error.h"

#include "setup/setup_fixture.h"

namespace setup {
namespace {

// The configuration number is part of each name made here: 3 gives the keys SWD3_TXT and ACTIVE3,
// the list INCL3.INI and the folder SWD3.
TEST(SetupNew, MakesTheConfigurationActiveWithItsIncludeListAndDirectory) {
  SetupDrive d;
  ASSERT_EQ(d.run({"new", "3", "Word processing", "C:\\WINDOWS\\*.INI", "C:\\WINDOWS\\*.GRP"}), kOk)
      << d.err();
  EXPECT_EQ(d.read("SWAPDESK/KTOSWD.INI"),
            "[SWAPDESK_SETUP]\r\nSWD3_TXT=Word processing\r\nACTIVE3=-1\r\n");
  // In a fresh list the entries come first and the count after them, since keys are appended in
  // the order they are set. Lines end in CR LF, and the comparison is byte for byte.
  EXPECT_EQ(d.read("SWAPDESK/INCL3.INI"),
            "[INCLUDE]\r\nP1=C:\\WINDOWS\\*.INI\r\nP2=C:\\WINDOWS\\*.GRP\r\nNUMBER=2\r\n");
  EXPECT_TRUE(std::filesystem::is_directory(d.host("SWAPDESK/SWD3")));
}

TEST(SetupNew, RefusesWithAClearMessage) {
  SetupDrive d;
  // Configuration 3 exists so that the first case collides with it. The later new cases that name
  // a usable number take 4, which is free, so that only the fault under test can refuse them.
  ASSERT_EQ(d.run({"new", "3", "First", "C:\\WINDOWS\\*.INI"}), kOk);
  // The status tells two kinds of refusal apart: kRefused for a value that is not accepted, kUsage
  // for a command line of the wrong shape. In the table, the description of 146 characters is one
  // past the limit of 145.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"new", "3", "Again", "C:\\WINDOWS\\*.INI"}, kRefused, "configuration 3 is already active"},
      {{"new", "100", "Too far", "C:\\WINDOWS\\*.INI"}, kRefused, "\"100\" is not a configuration"},
      {{"new", "-1", "Negative", "C:\\WINDOWS\\*.INI"}, kRefused, "\"-1\" is not a configuration"},
      {{"new", "4", "Relative", "WINDOWS\\*.INI"}, kRefused, "is not a full DOS path"},
      {{"new", "4", std::string(146, 'x'), "C:\\WINDOWS\\*.INI"}, kRefused, "longer than 145"},
      {{"new", "4", "Two\nlines", "C:\\WINDOWS\\*.INI"}, kRefused, "the description holds a line break"},
      {{"new", "4", "Four", "C:\\WINDOWS\\*.INI\r"}, kRefused, "a pattern holds a line break"},
      {{"new", "4", "Esc\x1b]0;title\x07", "C:\\WINDOWS\\*.INI"}, kRefused,
       "the description holds a control character"},
      {{"new", "4", "Four", "C:\\WINDOWS\\\x1b[2J*.INI"}, kRefused, "a pattern holds a control character"},
      {{"new", "4", "No patterns"}, kUsage, "usage: swdsetup new"},
      {{"frobnicate"}, kUsage, "usage: swdsetup COMMAND"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(d.run(c.args), c.status) << c.args[0] << " " << c.args[1];
    EXPECT_NE(d.err().find(c.message), std::string::npos) << d.err();
  }
  // The cases for configuration 4 were refused before its include list was begun.
  EXPECT_FALSE(std::filesystem::exists(d.host("SWAPDESK/INCL4.INI")));
}

TEST(SetupInclude, NewAndIncludeRefuseAPatternOfTheDataDirectorysOwnFilesAndAddNothing) {
  SetupDrive d;
  ASSERT_EQ(d.run({"new", "3", "First", "C:\\WINDOWS\\*.INI"}), kOk);
  // Taken after the first new, so the comparison at the end covers the files of configuration 3 as
  // well as any stray new ones.
  const auto before = d.state();
  // The settings file, a wildcard over a configuration's folder, an include list in small letters
  // and the bare folder name: the check must ignore case and must match the folder itself, not
  // only paths below it.
  const char* patterns[] = {"C:\\SWAPDESK\\KTOSWD.INI", "C:\\SWAPDESK\\SWD3\\*.*", "c:\\swapdesk\\incl3.ini",
                            "c:\\swapdesk\\swd3"};
  for (const char* pattern : patterns) {
    // The first command puts a good pattern before the bad one. All patterns have to be checked
    // before the first is written, or WIN.INI would be left in the list by a refused command.
    const std::vector<std::string> commands[] = {{"include", "3", "C:\\WINDOWS\\WIN.INI", pattern},
                                                 {"include", "--global", pattern},
                                                 {"new", "4", "Four", pattern}};
    for (const auto& args : commands) {
      EXPECT_EQ(d.run(args), kRefused) << args[0] << " " << pattern;
      EXPECT_EQ(d.err(), "swdsetup: \"" + std::string(pattern) +
                             "\" names the data directory's own files (in C:\\SWAPDESK\\), which a switch manages "
                             "itself and never saves\n");
    }
  }
  // One comparison after twelve refusals (four patterns, three commands): a file added, changed or
  // touched by one of them shows up here.
  EXPECT_EQ(d.state(), before);
  // Other files there are files like any other: a save passes over the own ones.
  EXPECT_EQ(d.run({"include", "3", "C:\\SWAPDESK\\*.*"}), kOk) << d.err();
}

TEST(SetupHelp, EveryCommandExplainsItselfWithoutDoingAnything) {
  SetupDrive d;
  for (const char* command :
       {"list", "new", "include", "set", "show", "describe", "password", "remove", "check"}) {
    // Configuration 3 is not set up and the arguments are incomplete for several commands, so kOk
    // shows that --help is looked for before the arguments are checked.
    EXPECT_EQ(d.run({command, "3", "--help"}), kOk) << command;
    // Position 0 means that the usage text opens the output, with nothing written ahead of it.
    EXPECT_EQ(d.out().find(std::string("usage: swdsetup ") + command), 0u) << d.out();
  }
  EXPECT_EQ(d.run({"--help"}), kOk);
  EXPECT_FALSE(std::filesystem::exists(d.host("SWAPDESK/KTOSWD.INI")));
}

TEST(SetupInclude, AddsEntriesAfterTheExistingOnes) {
  SetupDrive d;
  ASSERT_EQ(d.run({"new", "5", "Games", "C:\\WINDOWS\\WIN.INI"}), kOk);
  ASSERT_EQ(d.run({"include", "5", "C:\\WINDOWS\\SYSTEM.INI"}), kOk);
  ASSERT_EQ(d.run({"include", "--global", "C:\\WINDOWS\\*.INI"}), kOk);
  // NUMBER already has a line and is changed in place, while P2 is a new key and goes to the end
  // of the section. That is why the count stands between the two entries.
  EXPECT_EQ(d.read("SWAPDESK/INCL5.INI"),
            "[INCLUDE]\r\nP1=C:\\WINDOWS\\WIN.INI\r\nNUMBER=2\r\nP2=C:\\WINDOWS\\SYSTEM.INI\r\n");
  // The global list did not exist before, so it is created with a count of its own, starting at 1.
  EXPECT_EQ(d.read("SWAPDESK/INCLGLBL.INI"), "[INCLUDE]\r\nP1=C:\\WINDOWS\\*.INI\r\nNUMBER=1\r\n");
  EXPECT_EQ(d.run({"include", "x", "C:\\WINDOWS\\*.INI"}), kRefused);
  // A blank key past the count, as a list written by hand may have, is no entry.
  d.write("SWAPDESK/INCL6.INI", "[INCLUDE]\r\nNumber=1\r\nP1=C:\\A.INI\r\nP2= \r\n");
  // The count of 1 makes the new entry number 2, and the blank P2 line is filled instead of a
  // second P2 being appended. The key Number is matched without regard to case and written back as
  // NUMBER.
  ASSERT_EQ(d.run({"include", "6", "C:\\B.INI"}), kOk) << d.err();
  EXPECT_EQ(d.read("SWAPDESK/INCL6.INI"), "[INCLUDE]\r\nNUMBER=2\r\nP1=C:\\A.INI\r\nP2=C:\\B.INI\r\n");
}

TEST(SetupSet, WritesOnlyTheFlagsOfTheCatalogWithOneOrZero) {
  SetupDrive d;
  // The ACTIVE7 value is what makes configuration 7 count as set up; without it the set commands
  // would be refused.
  d.write("SWAPDESK/KTOSWD.INI", "[SWAPDESK_SETUP]\r\nACTIVE7=-1\r\n");
  EXPECT_EQ(d.run({"set", "7", "RebootTo", "yes"}), kOk);
  EXPECT_EQ(d.run({"set", "7", "sos", "0"}), kOk);
  // Words and digits both end up as 1 or 0, so yes is stored as 1. Setting names are accepted in
  // any case and written in capitals with the number appended: RebootTo for 7 becomes REBOOTTO7.
  EXPECT_EQ(d.read("SWAPDESK/KTOSWD.INI"), "[SWAPDESK_SETUP]\r\nACTIVE7=-1\r\nREBOOTTO7=1\r\nSOS7=0\r\n");
  // Active is a real key of the settings file but not a flag that set may change. A value other
  // than a yes or no form is refused, while a missing value is a usage error.
  EXPECT_EQ(d.run({"set", "7", "Active", "1"}), kRefused);
  EXPECT_EQ(d.run({"set", "7", "sos", "2"}), kRefused);
  EXPECT_EQ(d.run({"set", "7", "sos"}), kUsage);
}

TEST(SetupPassword, StoresTheScrambledFormOfTheTypedLineInCapitals) {
  SetupDrive d;
  // An include list, even one without entries, is enough for configuration 2 to count as set up,
  // so password has something to work on.
  d.write("SWAPDESK/INCL2.INI", "[INCLUDE]\r\n");
  ASSERT_EQ(d.run({"password", "2"}, "demo\n"), kOk) << d.err();
  EXPECT_EQ(d.read("SWAPDESK/KTOSWD.INI"), "[SWAPDESK_SETUP]\r\nPWD2=0NOWY\r\n");
  // The typed password must not be repeated on the output, in the capitals it is converted to.
  EXPECT_EQ(d.out().find("DEMO"), std::string::npos);
  // A line with a space, a single character and an input that ends at once are refused, and the
  // password stored before stays in force.
  EXPECT_EQ(d.run({"password", "2"}, "two words\n"), kRefused);
  EXPECT_EQ(d.run({"password", "2"}, "x\n"), kRefused);
  EXPECT_EQ(d.run({"password", "2"}, ""), kRefused);
  EXPECT_EQ(d.read("SWAPDESK/KTOSWD.INI"), "[SWAPDESK_SETUP]\r\nPWD2=0NOWY\r\n");
  // Clearing keeps the key and empties its value. It reads no line from the input.
  ASSERT_EQ(d.run({"password", "2", "--clear"}), kOk);
  EXPECT_EQ(d.read("SWAPDESK/KTOSWD.INI"), "[SWAPDESK_SETUP]\r\nPWD2=\r\n");
}

TEST(SetupPassword, UsesTheKeyOfTheEnvironment) {
  SetupDrive d;
  d.env().set("SWDPWDBASE", "60");
  d.env().set("SWDPWDBIAS", "0");
  d.write("SWAPDESK/INCL2.INI", "[INCLUDE]\r\n");
  ASSERT_EQ(d.run({"password", "2"}, "AB\n"), kOk);
  // A base of 60 puts the character with code 60, '<', in front, and a bias of 0 leaves the
  // letters as they are, so AB is stored as <AB.
  EXPECT_EQ(d.read("SWAPDESK/KTOSWD.INI"), "[SWAPDESK_SETUP]\r\nPWD2=<AB\r\n");
  d.env().set("SWDPWDBIAS", "300");
  // Even list, which takes no password, is refused: the value is checked before the command does
  // its work, and the message names the variable at fault.
  EXPECT_EQ(d.run({"list"}), kRefused);
  EXPECT_NE(d.err().find("SWDPWDBIAS"), std::string::npos);
}

// The entries of an include list change with one rewrite of it: a rewrite
// that fails (as one cut off would not happen) leaves the list as it was, never
// with entries moved part-way. Entries past 99 can be removed too.
TEST(SetupInclude, EntriesChangeWithOneRewriteOfTheList) {
  SetupDrive d;
  std::vector<std::string> new_args{"new", "5", "Five"};
  // 101 entries take the list past two-digit numbers, so that an entry beyond 99 can be removed
  // and still has a successor to move down.
  for (int k = 1; k <= 101; ++k) new_args.push_back("C:\\WINDOWS\\F" + std::to_string(k) + ".INI");
  ASSERT_EQ(d.run(new_args), kOk) << d.err();
  const std::string list = *d.read("SWAPDESK/INCL5.INI");
  int renames = 0;
  // The hook sees each file operation before it happens. Returning nothing lets it go ahead, so
  // this one only counts the renames, the step that puts a rewritten file in place.
  d.set_fault_hook([&](dos::Op op, const std::string&) -> std::optional<int> {
    if (op == dos::Op::Rename) ++renames;
    return std::nullopt;
  });
  ASSERT_EQ(d.run({"include", "5", "--remove", "100"}), kOk) << d.err();
  EXPECT_EQ(renames, 1);
  // Removing entry 100 of 101 leaves P1 to P99 untouched, moves F101.INI down into P100, empties
  // P101 and sets the count to 100. The emptied key stays as a blank line, which does not count as
  // an entry.
  EXPECT_EQ(d.read("SWAPDESK/INCL5.INI"), list.substr(0, list.find("P100=")) +
                                               "P100=C:\\WINDOWS\\F101.INI\r\nP101=\r\nNUMBER=100\r\n");
  const std::string removed = *d.read("SWAPDESK/INCL5.INI");
  // Both commands need several keys changed: removing entry 2 moves the 98 entries after it, and
  // the other adds two entries and a new count. If the keys were written one at a time, a failure
  // would show a half-changed list.
  for (const auto& args : {std::vector<std::string>{"include", "5", "--remove", "2"},
                           std::vector<std::string>{"include", "5", "C:\\A.INI", "C:\\B.INI"}}) {
    // The new contents may be prepared, but the rename that would replace the list fails as on a
    // full disk.
    d.set_fault_hook([](dos::Op op, const std::string&) -> std::optional<int> {
      return op == dos::Op::Rename ? std::optional<int>(dos::kDiskFull) : std::nullopt;
    });
    EXPECT_EQ(d.run(args), kRefused) << args[2];
    EXPECT_EQ(d.read("SWAPDESK/INCL5.INI"), removed) << args[2];
  }
}

// A list whose count is damaged is neither added to nor shifted: an added entry
// would take the place of one past the count, or land where no save reads it.
TEST(SetupInclude, AListWhoseCountIsDamagedIsRefusedAndKept) {
  // The two entries are the same in each case and only the count line differs. An empty or absent
  // count is read as 0, so P1 is already past it; a count of 1 leaves P2 past it.
  const struct {
    const char* number;
    const char* report;
  } cases[] = {
      {"Number=-1\r\n", "C:\\SWAPDESK\\INCL5.INI counts -1 entries (Number)"},
      {"Number=\r\n", "C:\\SWAPDESK\\INCL5.INI holds entry P1 past its count of 0"},
      {"Number=1\r\n", "C:\\SWAPDESK\\INCL5.INI holds entry P2 past its count of 1"},
      {"", "C:\\SWAPDESK\\INCL5.INI holds entry P1 past its count of 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    SetupDrive d;
    const std::string list = std::string("[INCLUDE]\r\n") + c.number + "P1=C:\\A.INI\r\nP2=C:\\B.INI\r\n";
    d.write("SWAPDESK/INCL5.INI", list);
    // new is included because it adds to a list that already exists, so it must apply the same
    // check as include.
    for (const auto& args : {std::vector<std::string>{"include", "5", "C:\\C.INI"},
                             std::vector<std::string>{"include", "5", "--remove", "1"},
                             std::vector<std::string>{"new", "5", "Five", "C:\\C.INI"}}) {
      EXPECT_EQ(d.run(args), kRefused) << args[2];
      EXPECT_NE(d.err().find(c.report), std::string::npos) << d.err();
      EXPECT_EQ(d.read("SWAPDESK/INCL5.INI"), list);
    }
    // The last command was a new, and it must find the damaged count before it writes any
    // settings.
    EXPECT_FALSE(std::filesystem::exists(d.host("SWAPDESK/KTOSWD.INI")));
  }
}

// A new configuration is made whole or not at all: where its include list
// cannot be written, neither its settings nor its folder are left.
TEST(SetupNew, AFailedNewLeavesNothing) {
  SetupDrive d;
  // With a plain file named SWD8 the folder cannot be made, so new stops at that step.
  d.write("SWAPDESK/SWD8", "a file where the folder goes");
  EXPECT_EQ(d.run({"new", "8", "Eight", "C:\\WINDOWS\\*.INI"}), kRefused);
  EXPECT_NE(d.err().find("C:\\SWAPDESK\\SWD8 is not a directory, where configuration 8 keeps its saved copies"),
            std::string::npos)
      << d.err();
  // A folder with the name of the include list makes the list impossible to read or write, while
  // the configuration's own folder can still be made and has to be taken away again.
  std::filesystem::create_directories(d.host("SWAPDESK/INCL7.INI"));
  // Names and bytes: making and removing the folder touches the data directory's time.
  const auto contents = [&] {
    // Keeps the first member of each state entry, the bytes, and drops the rest, so that a changed
    // folder time does not count as a difference.
    std::map<std::string, std::string> bytes;
    for (const auto& [name, entry] : d.state()) bytes[name] = entry.first;
    return bytes;
  };
  const auto before = contents();
  EXPECT_EQ(d.run({"new", "7", "Seven", "C:\\WINDOWS\\*.INI"}), kRefused);
  EXPECT_NE(d.err().find("C:\\SWAPDESK\\INCL7.INI"), std::string::npos) << d.err();
  EXPECT_EQ(contents(), before);
  EXPECT_FALSE(std::filesystem::exists(d.host("SWAPDESK/KTOSWD.INI")));
  // The settings cannot be written after the include list was: the list goes
  // too, and a new made again later holds its entries once.
  std::filesystem::remove(d.host("SWAPDESK/INCL7.INI"));
  const auto without_list = contents();
  // Only the rename onto the settings file fails, so the folder and the include list are already
  // there when new has to undo its work.
  d.set_fault_hook([](dos::Op op, const std::string& path) -> std::optional<int> {
    return op == dos::Op::Rename && path.find("KTOSWD") != std::string::npos ? std::optional<int>(dos::kDiskFull)
                                                                          : std::nullopt;
  });
  EXPECT_EQ(d.run({"new", "7", "Seven", "C:\\WINDOWS\\WIN.INI"}), kRefused);
  EXPECT_EQ(contents(), without_list);
  // Without this the retry would meet the same disk-full error.
  d.set_fault_hook(nullptr);
  ASSERT_EQ(d.run({"new", "7", "Seven", "C:\\WINDOWS\\WIN.INI"}), kOk) << d.err();
  // Had the list of the failed attempt stayed, the retry would have added WIN.INI after it, as a
  // second entry with a count of 2.
  EXPECT_EQ(d.read("SWAPDESK/INCL7.INI"), "[INCLUDE]\r\nP1=C:\\WINDOWS\\WIN.INI\r\nNUMBER=1\r\n");
}

TEST(SetupRemove, LeavesNothingThatALaterNewWouldTakeUp) {
  SetupDrive d;
  ASSERT_EQ(d.run({"new", "4", "Old", "C:\\WINDOWS\\WIN.INI"}), kOk);
  ASSERT_EQ(d.run({"password", "4"}, "demo\n"), kOk);
  ASSERT_EQ(d.run({"set", "4", "rebootto", "1"}), kOk);
  // A saved copy and the FILES4.INI that records it are written by hand, standing in for what a
  // switch would have saved.
  d.write("SWAPDESK/SWD4/WIN.INI", "saved");
  d.write("SWAPDESK/FILES4.INI", "[COPY_FILES]\r\nS1=WIN.INI\r\nD1=C:\\WINDOWS\\WIN.INI\r\nNUMBER=1\r\n");
  // A plain remove drops the include list and the record of saved files but leaves the saved
  // copies themselves. The settings keys stay in the file with empty values.
  ASSERT_EQ(d.run({"remove", "4"}), kOk) << d.err();
  EXPECT_TRUE(std::filesystem::exists(d.host("SWAPDESK/SWD4/WIN.INI")));
  EXPECT_FALSE(std::filesystem::exists(d.host("SWAPDESK/FILES4.INI")));
  EXPECT_FALSE(std::filesystem::exists(d.host("SWAPDESK/INCL4.INI")));
  EXPECT_EQ(d.read("SWAPDESK/KTOSWD.INI"),
            "[SWAPDESK_SETUP]\r\nSWD4_TXT=\r\nACTIVE4=\r\nPWD4=\r\nREBOOTTO4=\r\n");
  // The copies left in SWD4 block a new configuration 4, which would otherwise take them up as its
  // own.
  EXPECT_EQ(d.run({"new", "4", "New", "C:\\WINDOWS\\WIN.INI"}), kRefused);
  EXPECT_NE(d.err().find("clear them with: swdsetup remove 4 --delete-files"), std::string::npos) << d.err();
  // Works although the configuration was already removed: leftover saved copies are enough for
  // remove to have something to do.
  ASSERT_EQ(d.run({"remove", "4", "--delete-files"}), kOk) << d.err();
  EXPECT_FALSE(std::filesystem::exists(d.host("SWAPDESK/SWD4/WIN.INI")));
  ASSERT_EQ(d.run({"new", "4", "New", "C:\\WINDOWS\\SYSTEM.INI"}), kOk) << d.err();
  // WIN.INI from the old list is gone, and so are the old password and reboot flag below: their
  // emptied keys are not filled again by new.
  EXPECT_EQ(d.read("SWAPDESK/INCL4.INI"), "[INCLUDE]\r\nP1=C:\\WINDOWS\\SYSTEM.INI\r\nNUMBER=1\r\n");
  EXPECT_EQ(d.read("SWAPDESK/KTOSWD.INI"),
            "[SWAPDESK_SETUP]\r\nSWD4_TXT=New\r\nACTIVE4=-1\r\nPWD4=\r\nREBOOTTO4=\r\n");
  // Makes 4 the current configuration, which remove refuses even though it is set up and active.
  d.write("SWAPDESK/KTOSWD.INI", "[Swapdesk_Setup]\r\nSWD_CURRENT=4\r\nActive4=-1\r\n");
  EXPECT_EQ(d.run({"remove", "4"}), kRefused);
}

// What a killed switch left of the configuration goes with its saved copies;
// a folder in those folders, which no switch makes, stays.
TEST(SetupRemove, DeletingTheFilesTakesWhatAKilledSwitchLeft) {
  SetupDrive d;
  ASSERT_EQ(d.run({"new", "4", "Old", "C:\\WINDOWS\\WIN.INI"}), kOk);
  // One file for each place a switch uses: the saved copies, the staged record FILES4.STG and the
  // three working folders marked NEW, OLD and PAK.
  d.write("SWAPDESK/SWD4/WIN.INI", "saved");
  d.write("SWAPDESK/FILES4.STG", "[COPY_FILES]\r\nNUMBER=0\r\n");
  d.write("SWAPDESK/~SWD4.NEW/WIN.INI", "staged");
  d.write("SWAPDESK/~SWD4.OLD/WIN.INI", "replaced");
  d.write("SWAPDESK/~SWD4.PAK/WIN.INI", "packed");
  d.write("SWAPDESK/~SWD4.PAK/MINE/NOTE.TXT", "someone's");
  ASSERT_EQ(d.run({"remove", "4", "--delete-files"}), kOk) << d.err();
  // The NEW and OLD folders go entirely. PAK loses its WIN.INI but must itself remain, because it
  // still holds the folder MINE.
  for (const char* gone : {"SWAPDESK/SWD4/WIN.INI", "SWAPDESK/FILES4.STG", "SWAPDESK/~SWD4.NEW", "SWAPDESK/~SWD4.OLD",
                           "SWAPDESK/~SWD4.PAK/WIN.INI"})
    EXPECT_FALSE(std::filesystem::exists(d.host(gone))) << gone;
  EXPECT_EQ(d.read("SWAPDESK/~SWD4.PAK/MINE/NOTE.TXT"), "someone's");
}

// Nothing is deleted through a link: a linked configuration folder is refused
// with nothing changed, and a link in the place of a switch's own folder goes
// itself, while the files it leads to stay.
TEST(SetupRemove, DeletesNoFileThroughALink) {
  SetupDrive d;
  ASSERT_EQ(d.run({"new", "4", "Old", "C:\\WINDOWS\\WIN.INI"}), kOk);
  d.write("DOCS/LETTER.TXT", "mine");
  // This call removes only an empty folder, which SWD4 is, as nothing has been saved yet. The link
  // then takes its name, and its relative target is resolved from SWAPDESK.
  std::filesystem::remove(d.host("SWAPDESK/SWD4"));
  std::filesystem::create_directory_symlink("../DOCS", d.host("SWAPDESK/SWD4"));
  EXPECT_EQ(d.run({"remove", "4", "--delete-files"}), kRefused);
  EXPECT_NE(d.err().find("C:\\SWAPDESK\\SWD4\\ is a link to another folder"), std::string::npos) << d.err();
  EXPECT_EQ(d.read("DOCS/LETTER.TXT"), "mine");
  // The include list is still there, so the link was noticed before the first deletion and not
  // halfway through.
  EXPECT_TRUE(std::filesystem::exists(d.host("SWAPDESK/INCL4.INI")));

  // Applied to a link, this removes the link and leaves DOCS alone; writing the file below then
  // makes SWD4 a real folder again.
  std::filesystem::remove(d.host("SWAPDESK/SWD4"));
  d.write("SWAPDESK/SWD4/WIN.INI", "saved");
  std::filesystem::create_directory_symlink("../WINDOWS", d.host("SWAPDESK/~SWD4.OLD"));
  ASSERT_EQ(d.run({"remove", "4", "--delete-files"}), kOk) << d.err();
  // symlink_status looks at the link itself. A plain exists would follow it and could report a
  // dangling link as gone.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(d.host("SWAPDESK/~SWD4.OLD"))));
  EXPECT_FALSE(std::filesystem::exists(d.host("SWAPDESK/SWD4/WIN.INI")));
  EXPECT_TRUE(std::filesystem::exists(d.host("WINDOWS/WIN.INI")));
}

TEST(SetupRemove, RefusesChangesToAConfigurationNeverSetUp) {
  SetupDrive d;
  // An Active value of 0, with no include list and no saved copies, does not make a configuration
  // set up.
  d.write("SWAPDESK/KTOSWD.INI", "[Swapdesk_Setup]\r\nActive6=0\r\n");
  const std::vector<std::string> commands[] = {
      {"set", "6", "sos", "1"}, {"remove", "6"}, {"remove", "6", "--delete-files"}, {"password", "6", "--clear"}};
  for (const auto& args : commands) {
    EXPECT_EQ(d.run(args, "demo\n"), kRefused) << args[0];
    EXPECT_NE(d.err().find("configuration 6 is not set up"), std::string::npos) << d.err();
  }
  // The file keeps its mixed-case names as well as its values, so it was not even rewritten with
  // the same contents.
  EXPECT_EQ(d.read("SWAPDESK/KTOSWD.INI"), "[Swapdesk_Setup]\r\nActive6=0\r\n");
}

TEST(SetupList, ShowsEveryConfigurationWithSettingsIn80Columns) {
  SetupDrive d;
  ASSERT_EQ(d.run({"list"}), kOk);
  EXPECT_EQ(d.out(), "No configuration is set up in C:\\SWAPDESK\\ (swdsetup new makes one)\n");
  // Each row tests a different mix: 1 relies on defaults, 12 is current with its flags set, and 40
  // has a description and a prompt flag but no Active value, so it is listed as inactive.
  d.write("SWAPDESK/KTOSWD.INI",
          "[Swapdesk_Setup]\r\nSWD_CURRENT=12\r\nActive1=-1\r\nSWD1_TXT=Office\r\npwd1=0NOWY\r\n"
          "Active12=-1\r\nSWD12_TXT=Games\r\nrebootto12=1\r\nrebootpromptto12=1\r\nsos12=0\r\n"
          "rebootfrom12=1\r\nrebootpromptfrom12=1\r\nsosprompt40=1\r\n"
          "SWD40_TXT=Left over from a configuration with a long name\r\n");
  // The presence of SWD12.ZIP makes the kept form archive, even though the file is empty; the 2 in
  // the Files column comes from NUMBER in FILES12.INI.
  d.write("SWAPDESK/SWD12/SWD12.ZIP", "");
  d.write("SWAPDESK/FILES12.INI", "[COPY_FILES]\r\nNUMBER=2\r\n");
  ASSERT_EQ(d.run({"list"}), kOk);
  // A missing sos flag counts as yes, as for 1 and 40, and sos12=0 gives no. The long description
  // is cut to 18 characters plus three dots, 21 in all, to keep the columns aligned.
  EXPECT_EQ(d.out(),
            "No    Description           Pwd Files Kept    Reboot                 On switch\n"
            " 1    Office                yes     0 plain   no                     yes\n"
            "12 *  Games                 no      2 archive from (asks), to (asks) no\n"
            "40 -  Left over from a c... no      0 plain   no                     yes (asks)\n"
            "(* current, - inactive; (asks): asks first)\n");
  std::istringstream lines(d.out());
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;

  // A switch from 12 to 1 cut off: 1 is current once the starter completes it.
  d.write("SWAPDESK/SWDJRNL.INI", "[Switch_Journal]\r\nStep=Restore\r\nConfig=1\r\nSource=12\r\nPacked=0\r\n");
  // The journal's Config takes precedence over SWD_CURRENT, which still says 12, so the star moves
  // to 1. The note about the cut-off switch must also be wrapped to 79 columns.
  ASSERT_EQ(d.run({"list"}), kOk);
  EXPECT_NE(d.out().find(" 1 *  Office"), std::string::npos) << d.out();
  EXPECT_NE(d.out().find("12    Games"), std::string::npos) << d.out();
  EXPECT_NE(d.out().find("Note: a switch from configuration 12 to 1 was cut off"), std::string::npos) << d.out();
  std::istringstream cut_lines(d.out());
  for (std::string line; std::getline(cut_lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

TEST(SetupWrite, AFailedWriteIsRefusedNamingTheFileAndReportsNothingDone) {
  const struct {
    std::vector<std::string> args;
    const char* folder;  // made a folder where the command writes a file
    const char* report;
  } cases[] = {
      {{"set", "5", "rebootto", "1"}, "KTOSWD.INI", "C:\\SWAPDESK\\KTOSWD.INI cannot be read"},
      {{"new", "5", "Five", "C:\\WINDOWS\\WIN.INI"}, "KTOSWD.INI", "C:\\SWAPDESK\\KTOSWD.INI cannot be read"},
      {{"new", "5", "Five", "C:\\WINDOWS\\WIN.INI"}, "INCL5.INI", "C:\\SWAPDESK\\INCL5.INI could not be read or written"},
  };
  // Answered No (the end of input) or Yes at the File Error.
  for (const auto& c : cases) {
    // The second answer supplies more than one y, in case the error is asked about again after a
    // Yes. The outcome must be a refusal either way.
    for (const char* answer : {"", "y\ny\ny\ny\n"}) {
      SCOPED_TRACE(testing::Message() << c.args[0] << ", " << c.folder << (*answer ? ", Yes" : ", No"));
      SetupDrive d;
      // set needs a configuration that is set up, and the include list provides that without
      // touching the settings file. new needs a free number, so it gets no list.
      if (c.args[0] == "set") d.write("SWAPDESK/INCL5.INI", "[INCLUDE]\r\n");
      std::filesystem::create_directories(d.host("SWAPDESK/" + std::string(c.folder)));
      EXPECT_EQ(d.run(c.args, answer), kRefused);
      EXPECT_NE(d.err().find(c.report), std::string::npos) << d.err();
      // Success is reported on the standard output, so it has to stay empty when the write did not
      // happen.
      EXPECT_EQ(d.out(), "");
    }
  }
}

// A file where the data directory is to be is named by every command.
TEST(SetupWrite, AFileWhereTheDataDirectoryIsToBeIsNamed) {
  SetupDrive d;
  d.write("DATA", "a file");
  d.env().set("SWDDATAPATH", "C:\\DATA");
  for (const auto& args : {std::vector<std::string>{"list"}, std::vector<std::string>{"check"},
                           std::vector<std::string>{"new", "5", "Five", "C:\\WINDOWS\\WIN.INI"}}) {
    EXPECT_EQ(d.run(args), kRefused) << args[0];
    // The whole text is compared: the bad path is found while the environment is read, so the
    // message names the variable and not the command.
    EXPECT_EQ(d.err(), "SWDDATAPATH: C:\\DATA\\ is not a directory") << args[0];
  }
  EXPECT_EQ(d.read("DATA"), "a file");
}

// A drive variable that maps no drive is named as the cause of the paths on
// that drive that are not valid.
TEST(SetupWrite, ADriveVariableThatMapsNoDriveIsNamed) {
  SetupDrive d;
  // C: no longer leads anywhere, so the Windows directory on it fails too. The message gives the
  // drive variable first, as the cause, and the path as the consequence.
  d.env().set("SWD_DRIVE_C", ".");
  EXPECT_EQ(d.run({"list"}), kRefused);
  EXPECT_EQ(d.err(), "SWD_DRIVE_C: . is not an absolute folder, so SWDWINPATH: C:\\WINDOWS\\ is not a directory");
  // Not for a problem on another drive, or none of a path.
  d.env().set("SWD_DRIVE_C", d.root().string());
  // E: is mapped wrongly, but no path in use lies on it. The refusal comes from the empty SWDPATH,
  // and blaming E: would mislead the user.
  d.env().set("SWD_DRIVE_E", "relative");
  d.env().set("SWDPATH", "");
  EXPECT_EQ(d.run({"list"}), kRefused);
  EXPECT_EQ(d.err().find("SWD_DRIVE_E"), std::string::npos) << d.err();
}

TEST(SetupWrite, CreatesAMissingDataDirectoryAsTheStarterDoes) {
  SetupDrive d;
  // Neither DATA nor ANN exists, so two levels have to be created.
  d.env().set("SWDDATAPATH", "C:\\SWAPDESK\\DATA\\ANN");
  ASSERT_EQ(d.run({"new", "5", "Five", "C:\\WINDOWS\\WIN.INI"}), kOk) << d.err();
  EXPECT_EQ(d.read("SWAPDESK/DATA/ANN/KTOSWD.INI"), "[SWAPDESK_SETUP]\r\nSWD5_TXT=Five\r\nACTIVE5=-1\r\n");
  EXPECT_TRUE(std::filesystem::is_directory(d.host("SWAPDESK/DATA/ANN/SWD5")));
  // One that is refused, or mistyped, leaves none behind (a typo's folders).
  d.env().set("SWDDATAPATH", "C:\\TYPO\\A\\B");
  // One command line is incomplete and the other names a configuration that is not set up.
  // Creating the directory has to wait until such checks have passed.
  for (const auto& args : {std::vector<std::string>{"new"}, std::vector<std::string>{"set", "5", "sos", "1"}}) {
    EXPECT_NE(d.run(args), kOk) << args[0];
    EXPECT_FALSE(std::filesystem::exists(d.host("TYPO"))) << args[0];
  }
}

TEST(SetupInclude, APatternThatMatchesNothingIsAddedWithAWarning) {
  SetupDrive d;
  ASSERT_EQ(d.run({"new", "5", "Five", "C:\\WINDOWS\\*.GRP", "C:\\WINDOWS\\WIN.INI"}), kOk);
  // Only the pattern without a match is warned about; WIN.INI is there. The status stays kOk,
  // because a pattern may match files that appear later.
  EXPECT_EQ(d.err(), "swdsetup: warning: \"C:\\WINDOWS\\*.GRP\" matches no file now\n");
  ASSERT_EQ(d.run({"include", "5", "C:\\NOWHERE\\X.INI"}), kOk);
  EXPECT_NE(d.err().find("\"C:\\NOWHERE\\X.INI\" matches no file"), std::string::npos) << d.err();
  EXPECT_NE(d.read("SWAPDESK/INCL5.INI").value_or("").find("P3=C:\\NOWHERE\\X.INI\r\n"), std::string::npos);
}

TEST(SetupEdit, DescribeRemoveAnEntryProgmanAndGlobalSettingsWriteTheStartersKeys) {
  SetupDrive d;
  ASSERT_EQ(d.run({"new", "5", "Five", "C:\\WINDOWS\\WIN.INI", "C:\\WINDOWS\\SYSTEM.INI", "C:\\X.INI"}), kOk);
  // The cases run in order on one drive and build on each other: after entry 1 of 3 is removed the
  // count is 2, so removing entry 3 is refused although an empty P3 key is still in the list.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* file;
    const char* expected;  // a line of the file, or the refusal's message
  } cases[] = {
      {{"describe", "5", "Desktop"}, kOk, "SWAPDESK/KTOSWD.INI", "SWD5_TXT=Desktop\r\n"},
      {{"describe", "6", "Six"}, kRefused, nullptr, "configuration 6 is not set up"},
      {{"include", "5", "--remove", "1"}, kOk, "SWAPDESK/INCL5.INI",
       "[INCLUDE]\r\nP1=C:\\WINDOWS\\SYSTEM.INI\r\nP2=C:\\X.INI\r\nP3=\r\nNUMBER=2\r\n"},
      {{"include", "5", "--remove", "3"}, kRefused, nullptr, "has no entry \"3\""},
      {{"set", "5", "progman", "1"}, kOk, "SWAPDESK/INCL5.INI", "PROGMAN=1\r\n"},
      {{"set", "--global", "compress", "on"}, kOk, "SWAPDESK/KTOSWD.INI", "COMPRESS_CONFIGS=1\r\n"},
      {{"set", "--global", "archiver", "C:\\ZIP"}, kOk, "SWAPDESK/KTOSWD.INI", "PKZIP_PATH=C:\\ZIP\\\r\n"},
      {{"set", "--global", "highlight", "Red"}, kOk, "SWAPDESK/KTOSWD.INI", "HIBCOLOR=red\r\n"},
      {{"set", "--global", "highlight", "pink"}, kRefused, nullptr, "not a value for highlight"},
      {{"set", "--global", "archiver", "ZIP"}, kRefused, nullptr, "not a value for archiver"},
      {{"set", "--global", "sos", "1"}, kRefused, nullptr, "\"sos\" is not a global setting"},
  };
  // progman is written to the include list while the other settings go to the settings file.
  // Values are normalized on the way: on becomes 1, Red becomes red, and the archiver folder gains
  // a closing backslash.
  for (const Case& c : cases) {
    EXPECT_EQ(d.run(c.args), c.status) << c.args[0] << " " << c.args[2] << d.err();
    const std::string seen = c.file ? d.read(c.file).value_or("") : d.err();
    EXPECT_NE(seen.find(c.expected), std::string::npos) << seen;
  }
}

TEST(SetupShow, TellsEverythingAboutOneConfiguration) {
  SetupDrive d;
  ASSERT_EQ(d.run({"new", "5", "Five", "C:\\WINDOWS\\WIN.INI"}), kOk);
  ASSERT_EQ(d.run({"include", "--global", "C:\\WINDOWS\\SYSTEM.INI"}), kOk);
  ASSERT_EQ(d.run({"set", "5", "rebootto", "1"}), kOk);
  // Five characters, which the report must give as 5 bytes. The file name has to match S1 in the
  // record below for the saved file to be listed.
  d.write("SWAPDESK/SWD5/WIN.INI", "12345");
  d.write("SWAPDESK/FILES5.INI", "[COPY_FILES]\r\nS1=WIN.INI\r\nD1=C:\\WINDOWS\\WIN.INI\r\nNUMBER=1\r\n");
  ASSERT_EQ(d.run({"show", "5"}), kOk) << d.err();
  // sos and osgi were not set, so their lines show the values that apply by default, 1 and 0.
  for (const char* line : {"Configuration 5: \"Five\"\n", "password: no\n",
                           "rebootto = 1  (1: restarts after a switch to it)\n", "sos = 1  (1: saved when",
                           "osgi = 0  (1: Reload Groups only", "Include list C:\\SWAPDESK\\INCL5.INI:\n"
                           "  1. C:\\WINDOWS\\WIN.INI\n",
                           "Global include list C:\\SWAPDESK\\INCLGLBL.INI:\n  1. C:\\WINDOWS\\SYSTEM.INI\n",
                           "Saved files: 1, kept as plain copies in C:\\SWAPDESK\\SWD5\\, 5 bytes\n"
                           "  WIN.INI -> C:\\WINDOWS\\WIN.INI\n"})
    EXPECT_NE(d.out().find(line), std::string::npos) << line << "\n" << d.out();
  EXPECT_EQ(d.run({"show", "7"}), kRefused);
}

TEST(SetupLock, ChangesWaitForAnotherProgramAndRefuseWhileItKeepsTheDataDirectory) {
  SetupDrive d;
  // An flock belongs to the open file, not to the process, so this second opening of the directory
  // conflicts with the command's own lock just as another program would.
  const int other = ::open(d.host("SWAPDESK").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(d.run({"new", "3", "First", "C:\\WINDOWS\\*.INI"}), kRefused);
  // The command must keep trying for the full waiting time and not give up at the first failed
  // attempt.
  EXPECT_GE(std::chrono::steady_clock::now() - start, dos::kLockWait);
  EXPECT_EQ(d.err(),
            "swdsetup: C:\\SWAPDESK\\ is in use by another Swapdesk program.  Try again when it has finished.\n");
  EXPECT_FALSE(std::filesystem::exists(d.host("SWAPDESK/KTOSWD.INI")));
  EXPECT_FALSE(std::filesystem::exists(d.host("SWAPDESK/INCL3.INI")));
  EXPECT_EQ(d.run({"list"}), kOk) << "reading needs no lock";
  EXPECT_EQ(d.run({"new", "3", "First", "--help"}), kOk);
  ::close(other);
  // Closing the descriptor released the lock, so the same command now succeeds: the refusal left
  // nothing behind that would block it.
  EXPECT_EQ(d.run({"new", "3", "First", "C:\\WINDOWS\\*.INI"}), kOk) << d.err();
  EXPECT_TRUE(std::filesystem::exists(d.host("SWAPDESK/INCL3.INI")));
}

// A settings file that cannot be read (a fifo in its place) is named, and
// neither read as empty nor replaced; check reports it among its problems.
TEST(SetupLock, ASettingsFileThatCannotBeReadIsNamedAndKept) {
  SetupDrive d;
  ASSERT_EQ(d.run({"new", "5", "Five", "C:\\WINDOWS\\*.INI"}), kOk) << d.err();
  std::filesystem::remove(d.host("SWAPDESK/KTOSWD.INI"));
  // Opening a fifo for reading normally blocks until something writes to it, so the commands must
  // recognize it and not hang.
  ASSERT_EQ(::mkfifo(d.host("SWAPDESK/KTOSWD.INI").c_str(), 0644), 0);
  const std::vector<std::string> commands[] = {{"list"}, {"show", "5"}, {"describe", "5", "New"}, {"set", "5", "sos", "0"}};
  for (const auto& args : commands) {
    EXPECT_EQ(d.run(args), kRefused) << args[0];
    EXPECT_EQ(d.err(), "swdsetup: C:\\SWAPDESK\\KTOSWD.INI cannot be read (Path/File access error); nothing was "
                       "read or changed\n")
        << args[0];
  }
  // check goes on past the unreadable file and lists it on the standard output as one of its
  // findings, where the other commands stop with a message on standard error.
  EXPECT_EQ(d.run({"check"}), kRefused);
  EXPECT_NE(d.out().find("C:\\SWAPDESK\\KTOSWD.INI cannot be read"), std::string::npos) << d.out();
  // A rewrite by rename would have put a regular file here, so the fifo still being in place shows
  // that the settings were not replaced.
  EXPECT_EQ(std::filesystem::symlink_status(d.host("SWAPDESK/KTOSWD.INI")).type(), std::filesystem::file_type::fifo);
}

// While a switch's journal stands, its configurations stay as the starter left
// them: changes are refused, looking at them is not.
TEST(SetupLock, ChangesWaitForACutSwitchToBeCompleted) {
  SetupDrive d;
  ASSERT_EQ(d.run({"new", "5", "Five", "C:\\WINDOWS\\*.INI"}), kOk) << d.err();
  // The journal names configuration 5 as the one being restored. Removing it now would take away
  // files that completing the switch still needs.
  d.write("SWAPDESK/SWDJRNL.INI", "[Switch]\r\nStep=Restore\r\nConfig=5\r\nSource=\r\nPacked=0\r\n");
  EXPECT_EQ(d.run({"remove", "5", "--delete-files"}), kRefused);
  EXPECT_EQ(d.err(),
            "swdsetup: a cut-off switch is not complete yet (C:\\SWAPDESK\\SWDJRNL.INI).\n"
            "Run DSWSTRT, which completes it, then try again.\n");
  EXPECT_TRUE(std::filesystem::exists(d.host("SWAPDESK/INCL5.INI")));
  EXPECT_EQ(d.run({"list"}), kOk) << d.err();
  std::filesystem::remove(d.host("SWAPDESK/SWDJRNL.INI"));
  // The same command goes through as soon as the journal is gone, so the journal alone caused the
  // refusal.
  EXPECT_EQ(d.run({"remove", "5", "--delete-files"}), kOk) << d.err();
  EXPECT_FALSE(std::filesystem::exists(d.host("SWAPDESK/INCL5.INI")));
}

}  // namespace
}  // namespace setup
