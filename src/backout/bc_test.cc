#include "backout/bc.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backout/backout_testing.h"
#include "common/ktomod1.h"

namespace backout {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::Session;
using testkit::TempDrive;

std::vector<std::string> items(Bc& bc) {
  std::vector<std::string> lines;
  for (int i = 0; i < bc.list().count(); ++i) lines.push_back(bc.list().item(i));
  return lines;
}

// The form on a scripted screen, shown by the start-up on C:\TWPD3.
class BcForm : public ::testing::Test {
 protected:
  void show() {
    session_.start("C:\\TWPD3");
    session_.rt().ui.redraw();
  }
  // One screen row, a byte per cell.
  std::string row(int r) { return session_.script().screen().row_text(r); }

  TempDrive drive_;
  Session session_{drive_};
};

TEST_F(BcForm, DrawsEveryControlAtItsPlace) {
  drive_.write_lines("TWPD3/TWPD.INI",
                   {"[CHG]", "BACKOUTNUM=1", "backout0=C:\\WINDOWS\\WIN.X01 --> before the colours"});
  show();

  // Centred on the 80 by 25 screen: the frame's corner at row 2, column 8, the
  // inside from row 3, column 9 on.
  EXPECT_NEAR(static_cast<double>(row(2).find("Backout 'Tweakpad' Changes")), 8 + (65 - 26) / 2.0, 1.0);
  EXPECT_EQ(row(3).find("Restores the files"), 9u);
  EXPECT_EQ(row(5).find("Select backout files to restore:"), 9u);
  // The first line of the list (rows 6 to 17), inside its frame when it draws one.
  const std::string entry = "C:\\WINDOWS\\WIN.X01 --> before the colours";
  const int entry_row = row(6).find(entry) != std::string::npos ? 6 : 7;
  EXPECT_THAT(row(entry_row).find(entry), ::testing::AnyOf(9u, 10u));
  EXPECT_NE(row(19).find("Backout Changes"), std::string::npos);
  EXPECT_LT(row(19).find("Backout Changes"), 49u);
  EXPECT_NE(row(19).find("Exit"), std::string::npos);
  EXPECT_GT(row(19).find("Exit"), 49u);
  EXPECT_EQ(row(21).find("Tweakpad, Version 7.2"), 9u);
  // The version line leaves the frame's bottom line whole.
  EXPECT_EQ(row(22).substr(8, 65), "\xC0" + std::string(63, '\xC4') + "\xD9");
  for (auto [r, c] : {std::pair{3, 9}, {5, 40}, {21, 70}}) {
    const forms::Cell& cell = session_.script().screen().at(r, c);
    EXPECT_EQ(cell.bg, 7) << r << "," << c;
    EXPECT_EQ(cell.fg, 0) << r << "," << c;
  }
}

TEST_F(BcForm, FocusGoesFromTheListToBothButtons) {
  drive_.write_lines("TWPD3/TWPD.INI", {"[CHG]", "BACKOUTNUM=1", "backout0=C:\\WIN.X01"});
  show();
  Bc& bc = session_.bc();
  std::vector<std::string> order;
  for (int i = 0; i < 4; ++i) {
    order.push_back(bc.focused()->name());
    bc.move_focus(false);
  }
  EXPECT_THAT(order, ElementsAre("backout", "Command1", "Command2", "backout"));
  EXPECT_EQ(bc.list().selected_index, 0);
}

TEST_F(BcForm, StandsWhereItWasLeftAndStoresItsPositionOnExit) {
  drive_.write_lines("TWPD3/TWPD.INI", {"[CHG]", "BACKOUTNUM=1", "backout0=C:\\WIN.X01",
                                      "[Swapdesk_Setup]", "BACKOUTL=0", "BACKOUTT=1"});
  show();
  EXPECT_EQ(session_.bc().left, 0);
  EXPECT_EQ(session_.bc().top, 1);
  EXPECT_NE(row(1).find("Backout 'Tweakpad' Changes"), std::string::npos);

  session_.bc().move(5, 3);
  session_.script().push(forms::Event::key('X', 'x', forms::kAlt));
  EXPECT_EQ(session_.finish().status, 0);
  EXPECT_THAT(*drive_.read("TWPD3/TWPD.INI"),
              HasSubstr("[Swapdesk_Setup]\r\nBACKOUTL=5\r\nBACKOUTT=3\r\n"));
}

TEST_F(BcForm, ControlBoxEndsTheProgramAndStoresThePosition) {
  drive_.write_lines("TWPD3/TWPD.INI", {"[CHG]", "BACKOUTNUM=1", "backout0=C:\\WIN.X01"});
  show();
  EXPECT_TRUE(session_.bc().control_box);
  session_.script().push(forms::Event{forms::Event::Type::Close});

  EXPECT_EQ(session_.finish().status, 0);
  EXPECT_EQ(*drive_.read("TWPD3/TWPD.INI"),
            "[CHG]\r\nBACKOUTNUM=1\r\nbackout0=C:\\WIN.X01\r\n[SWAPDESK_SETUP]\r\nBACKOUTL=8\r\n"
            "BACKOUTT=2\r\n");
}

struct LoadCase {
  const char* what;
  std::vector<std::string> lines;  // of TWPD.INI
  std::vector<std::string> listed;
  bool every_entry;  // the result of bc_load_backout
};

class BcLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(BcLoad, ListsTheEntriesInSortedOrder) {
  TempDrive drive;
  drive.write_lines("TWPD3/TWPD.INI", GetParam().lines);
  Session session(drive, "");
  session.backout().settings_path = "C:\\TWPD3\\TWPD.INI";
  Bc& bc = session.bc();

  bc.load();
  EXPECT_EQ(items(bc), GetParam().listed);

  bc.list().clear();
  EXPECT_EQ(bc.bc_load_backout(), GetParam().every_entry);
  EXPECT_EQ(items(bc), GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, BcLoad,
    ::testing::Values(
        LoadCase{"StopsAtAMissingEntry",
                 {"[CHG]", "BACKOUTNUM=3", "backout0=C:\\A.X01", "backout2=C:\\C.X01"},
                 {"C:\\A.X01"},
                 false},
        LoadCase{"SortsIgnoringCaseNewBeforeEqual",
                 {"[CHG]", "BACKOUTNUM=3", "backout0=B:\\WIN.X01", "backout1=a:\\win.X01",
                  "backout2=A:\\WIN.X01"},
                 {"A:\\WIN.X01", "a:\\win.X01", "B:\\WIN.X01"},
                 true},
        LoadCase{"StopsAtABlankEntry",
                 {"[CHG]", "BACKOUTNUM=2", "backout0=C:\\A.X01", "backout1= ", "backout2=C:\\C.X01"},
                 {"C:\\A.X01"},
                 false},
        LoadCase{"StopsAtAControlCharacter",
                 {"[CHG]", "BACKOUTNUM=2", "backout0=\tC:\\A.X01", "backout1=C:\\B.X01"},
                 {},
                 false},
        LoadCase{"KeepsALeadingBlank",
                 {"[CHG]", "BACKOUTNUM=1", "backout0= C:\\A.X01"},
                 {" C:\\A.X01"},
                 true},
        LoadCase{"MatchesNamesInAnyCase",
                 {"[chg]", "backoutnum=2", "BACKOUT0=C:\\A.X01", "Backout1=C:\\B.X01"},
                 {"C:\\A.X01", "C:\\B.X01"},
                 true},
        LoadCase{"ReadsOnlyTheChgSection",
                 {"[OTHER]", "BACKOUTNUM=1", "backout0=C:\\A.X01", "[CHG]"},
                 {},
                 true},
        LoadCase{"NegativeCountListsNothing",
                 {"[CHG]", "BACKOUTNUM=-1", "backout0=C:\\A.X01"},
                 {},
                 true}),
    [](const ::testing::TestParamInfo<LoadCase>& tested) { return std::string(tested.param.what); });

// The form with a list that takes two lines.
class BcWithShortList : public Bc {
 public:
  using Bc::Bc;

 protected:
  void design() override {
    Bc::design();
    list().capacity = 2;
  }
};

TEST(BcLoadCapacity, StopsAtTheListsCapacityAndTheLoadGoesOn) {
  TempDrive drive;
  drive.write_lines("TWPD3/TWPD.INI", {"[CHG]", "BACKOUTNUM=3", "backout0=C:\\C.X01",
                                     "backout1=C:\\A.X01", "backout2=C:\\B.X01"});
  Session session(drive, "\n");
  session.backout().bc = std::make_unique<BcWithShortList>(session.backout());

  session.start("C:\\TWPD3");

  EXPECT_EQ(session.err(),
            "The backout files listbox has reached its capacity limit, backout files listbox "
            "fill process has stopped.\n");
  EXPECT_THAT(items(session.bc()), ElementsAre("C:\\A.X01", "C:\\C.X01"));
  EXPECT_EQ(session.bc().get<forms::Label>("Label3").caption, "Tweakpad, Version 7.2");
  EXPECT_EQ(session.out(), "C:\\A.X01\nC:\\C.X01\n");
}

// Two backed-up files, C:\WIN.X01 of WIN.INI and C:\SYSTEM.X02 of SYSTEM.INI.
void two_backups(TempDrive& drive) {
  drive.write_lines("TWPD3/TWPD.INI",
                  {"[CHG]", "BACKOUTNUM=2", "backout0=C:\\WIN.X01", "backout1=C:\\SYSTEM.X02",
                   "X01=INI", "X02=INI"});
  drive.write("WIN.X01", "win");
  drive.write("SYSTEM.X02", "system");
}

TEST(BcRestore, IsBusyWhileCopyingAndIdleAfterwards) {
  TempDrive drive;
  two_backups(drive);
  Session session(drive, "\n");
  session.start("C:\\TWPD3");
  std::vector<std::pair<int, bool>> seen;
  session.fs().set_fault_hook([&](dos::Op op, const std::string&) -> std::optional<int> {
    if (op == dos::Op::Open) seen.emplace_back(session.rt().ui.mouse_pointer(), session.bc().enabled);
    return std::nullopt;
  });

  session.bc().bc_Command1_Click();

  EXPECT_THAT(seen, Not(::testing::IsEmpty()));
  EXPECT_THAT(seen, Each(std::pair{11, false}));
  EXPECT_EQ(session.rt().ui.mouse_pointer(), 0);
  EXPECT_TRUE(session.bc().enabled);
  EXPECT_EQ(drive.read("WIN.INI"), "win");
  EXPECT_EQ(drive.read("SYSTEM.INI"), "system");
}

// A signal during a copy waits for it: the file comes back whole and the run
// ends with status 1 before the next one. The run is made in a child process of
// its own, as the process remembers the signal for good; the child checks the
// drive and ends with the run's status only when the files are as they must be
// (a fresh process: a fork of this one would inherit the state of background
// threads that earlier tests started, and could wait on them).
TEST(BcRestore, ASignalWaitsForTheFileUnderWayThenEndsTheRun) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  constexpr int kFilesWrong = 99;
  const auto run = [] {
    TempDrive drive;
    two_backups(drive);
    Session session(drive, "\n");
    session.start("C:\\TWPD3");
    session.fs().set_fault_hook([&](dos::Op op, const std::string&) -> std::optional<int> {
      static bool sent = false;
      if (op == dos::Op::Create && !sent) sent = ::raise(SIGINT) == 0;  // as Ctrl-C would, mid-copy
      return std::nullopt;
    });
    int status = 0;
    try {
      session.bc().bc_Command1_Click();
    } catch (const common::ProgramEnd& end) {
      status = end.status;
    }
    // The copy under way ends whole, and nothing comes after it.
    const bool sound = drive.read("SYSTEM.INI") == "system" && !drive.read("WIN.INI");
    std::_Exit(sound ? status : kFilesWrong);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "");
  GTEST_FLAG_SET(death_test_style, style);
}

// Each folder whose lock the back-out takes: the Tweakpad folder, and the
// Swapdesk data directory, where a switch would save or replace what it puts back.
TEST(BcRestore, RefusedWhileAnotherProgramKeepsTheTweakpadFolderOrASwitchTheSwapdeskOne) {
  for (const std::string held : {"TWPD3", "SWAPDESK"}) {
    SCOPED_TRACE(held);
    TempDrive drive;
    drive.write_lines("TWPD3/TWPD.INI", {"[CHG]", "BACKOUTNUM=1", "backout0=C:\\WIN.X01", "X01=INI"});
    drive.write("WIN.X01", "win");
    drive.write("SWAPDESK/KTOSWD.INI", "[Swapdesk_Setup]\r\n");
    Session session(drive, "\n");
    session.start("C:\\TWPD3");
    session.backout().swapdesk_dir = "C:\\SWAPDESK\\";
    const int other = ::open(drive.host(held).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    try {
      session.bc().bc_Command1_Click();
      ADD_FAILURE() << "the refusal must end the program";
    } catch (const common::ProgramEnd& end) {
      EXPECT_EQ(end.status, 1);
    }
    ::close(other);
    EXPECT_THAT(session.err(), HasSubstr("C:\\" + held +
                                         "\\ is in use by another Swapdesk program.  Try again when it has finished."));
    EXPECT_FALSE(drive.read("WIN.INI"));
  }
}

// A switch cut off in the Swapdesk data directory (its journal stands) is
// completed by the starter's next run, over whatever was put back: nothing is,
// also where the data directory is the Tweakpad folder itself.
TEST(BcRestore, RefusedWhileACutOffSwitchsJournalStands) {
  const struct {
    const char* swapdesk_dir;
    const char* journal;  // on the drive
    const char* named;    // as the message names it
  } cases[] = {
      {"C:\\SWAPDESK\\", "SWAPDESK/SWDJRNL.INI", "C:\\SWAPDESK\\SWDJRNL.INI"},
      {"c:\\twpd3\\", "TWPD3/SWDJRNL.INI", "c:\\twpd3\\SWDJRNL.INI"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.swapdesk_dir);
    TempDrive drive;
    drive.write_lines("TWPD3/TWPD.INI", {"[CHG]", "BACKOUTNUM=1", "backout0=C:\\WIN.X01", "X01=INI"});
    drive.write("WIN.X01", "win");
    drive.write_lines(c.journal, {"[Switch_Journal]", "Step=Restore", "Config=2", "Source=1"});
    Session session(drive, "\n");
    session.start("C:\\TWPD3");
    session.backout().swapdesk_dir = c.swapdesk_dir;
    try {
      session.bc().bc_Command1_Click();
      ADD_FAILURE() << "the refusal must end the program";
    } catch (const common::ProgramEnd& end) {
      EXPECT_EQ(end.status, 1);
    }
    EXPECT_THAT(session.err(), HasSubstr(std::string("A cut-off switch is not complete yet (") + c.named +
                                         ").  Run DSWSTRT, which completes it, then try again.\n"));
    EXPECT_FALSE(drive.read("WIN.INI"));
  }
}

// The Swapdesk data directory may be the Tweakpad folder itself, spelt otherwise:
// the back-out locks it once, rather than wait for its own lock.
TEST(BcRestore, ATweakpadFolderThatIsTheSwapdeskDirectoryIsLockedOnce) {
  TempDrive drive;
  drive.write_lines("TWPD3/TWPD.INI", {"[CHG]", "BACKOUTNUM=1", "backout0=C:\\WIN.X01", "X01=INI"});
  drive.write("WIN.X01", "win");
  Session session(drive, "\n");
  session.start("C:\\TWPD3");
  session.backout().swapdesk_dir = "c:\\twpd3\\";
  session.bc().bc_Command1_Click();
  EXPECT_THAT(session.err(), Not(HasSubstr("in use")));
  EXPECT_EQ(drive.read("WIN.INI"), "win");
}

}  // namespace
}  // namespace backout
