// The real backout program in tmux at 80 by 25, as a user sees it: the form with
// its list, a restore through "Backout Changes", the summary box and the exit,
// by Exit and by Alt+F4, and a stored position brought back onto the screen.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backout/backout_testing.h"
#include "tmux_session.h"

namespace {

using ::testing::HasSubstr;
using testkit::TempDrive;

TEST(BackoutTerminal, ShowsTheListRestoresAndSummarises) {
  TempDrive drive;
  drive.write_lines("TWPD3/TWPD.INI",
                  {"[CHG]", "BACKOUTNUM=2", "backout0=C:\\WINDOWS\\WIN.X01 --> before the colours",
                   "backout1=C:\\WINDOWS\\SYSTEM.X02", "X01=INI", "X02=INI"});
  drive.write("WINDOWS/WIN.X01", "win before");
  drive.write("WINDOWS/WIN.INI", "win after");
  drive.write("WINDOWS/SYSTEM.X02", "system before");
  TmuxSession tmux(std::vector<std::string>{BACKOUT_BINARY, "C:\\TWPD3"},
                   {"SWD_DRIVE_C=" + drive.root().string()});
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for("Tweakpad, Version 7.2")) << tmux.capture();

  const std::vector<std::string> form = tmux.lines();
  ASSERT_GE(form.size(), 23u);
  const std::string side = "        │";
  EXPECT_EQ(form[2], "        ┌───────────────── Backout 'Tweakpad' Changes ──────────────────┐");
  EXPECT_EQ(form[3], side + "Restores the files that Tweakpad saved before it changed them. │");
  EXPECT_EQ(form[5], side + "Select backout files to restore:                               │");
  EXPECT_THAT(form[6] + form[7], HasSubstr("C:\\WINDOWS\\SYSTEM.X02 "));
  EXPECT_THAT(form[7] + form[8], HasSubstr("C:\\WINDOWS\\WIN.X01 --> before the colours "));
  EXPECT_THAT(form[19], HasSubstr("Backout Changes"));
  EXPECT_THAT(form[19], HasSubstr("Exit"));
  EXPECT_EQ(form[21], side + "Tweakpad, Version 7.2                                          │");
  EXPECT_EQ(form[22], "        └───────────────────────────────────────────────────────────────┘");

  // From the list Tab reaches "Backout Changes"; Enter clicks it.
  tmux.send_keys({"Tab", "Enter"});
  ASSERT_TRUE(tmux.wait_for("Backed out 2 files successfully.  Unable to backout 0 files."))
      << tmux.capture();
  EXPECT_THAT(tmux.capture(), HasSubstr("[ OK ]"));
  EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), "win before");
  EXPECT_EQ(drive.read("WINDOWS/SYSTEM.INI"), "system before");

  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_gone("Backed out")) << tmux.capture();
  tmux.send_keys({"M-x"});
  ASSERT_TRUE(tmux.wait_exit()) << tmux.capture();
  EXPECT_EQ(tmux.exit_status(), 0);
  EXPECT_THAT(tmux.capture(), ::testing::Not(HasSubstr("Backout 'Tweakpad' Changes")));
  EXPECT_THAT(*drive.read("TWPD3/TWPD.INI"),
              HasSubstr("[SWAPDESK_SETUP]\r\nBACKOUTL=8\r\nBACKOUTT=2\r\n"));
}

// A stored position that would put the form partly off the screen: the form
// comes back whole at the nearest place; Alt+F4 closes it as the control box
// does, storing where it stood.
TEST(BackoutTerminal, AStoredPositionOffTheScreenComesBackAndAltF4Closes) {
  TempDrive drive;
  drive.write_lines("TWPD3/TWPD.INI", {"[CHG]", "BACKOUTNUM=1", "backout0=C:\\WIN.X01", "[Swapdesk_Setup]", "BACKOUTL=70", "BACKOUTT=20"});
  TmuxSession tmux(std::vector<std::string>{BACKOUT_BINARY, "C:\\TWPD3"},
                   {"SWD_DRIVE_C=" + drive.root().string()});
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for("Tweakpad, Version 7.2")) << tmux.capture();
  const std::vector<std::string> form = tmux.lines();
  ASSERT_GE(form.size(), 25u);
  EXPECT_EQ(form[4], std::string(15, ' ') + "┌───────────────── Backout 'Tweakpad' Changes ──────────────────┐");
  EXPECT_EQ(form[24], std::string(15, ' ') + "└───────────────────────────────────────────────────────────────┘");

  tmux.send_keys({"M-F4"});
  ASSERT_TRUE(tmux.wait_exit()) << tmux.capture();
  EXPECT_EQ(tmux.exit_status(), 0);
  EXPECT_EQ(tmux.format("#{alternate_on}"), "0");
  EXPECT_THAT(tmux.capture(), ::testing::Not(HasSubstr("Backout 'Tweakpad' Changes")));
  EXPECT_THAT(*drive.read("TWPD3/TWPD.INI"), HasSubstr("BACKOUTL=15\r\nBACKOUTT=4\r\n"));
}

}  // namespace
