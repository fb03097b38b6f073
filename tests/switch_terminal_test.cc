// A switch picked on the selection screen of the real DSWSTRT in tmux: the
// screen turns into the status display with the file lines while it saves and
// restores, and the terminal is given back at the end.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "starter/starter_testing.h"
#include "tmux_session.h"

namespace starter {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Configurations 3 (current) and 5, which asks for a reboot with the question.
// Configuration 3 has no directory: the file error of its one file stops the save
// on the screen.
void lay_out(const testing::Drive& drive) {
  drive.setup({"Active3=-1", "SWD3_TXT=Games", "Active5=-1", "SWD5_TXT=Office", "SWD_CURRENT=3", "rebootto5=1",
               "rebootpromptto5=1"});
  // The same user as last time: configuration 3 stays the current one.
  drive.write("WINDOWS/SWDUSER.INI", "[SWDUSER]\r\nLast_User=ann\r\n");
  drive.write("SWD/INCLGLBL.INI", "[INCLUDE]\r\nNumber=1\r\nP1=C:\\APPS\\*.INI\r\n");
  drive.write("APPS/A.INI", "a");
  drive.write("SWD/SWD5/WIN.INI", "[windows]\r\nsaved=5\r\n");
  drive.write("SWD/FILES5.INI", "[Copy_Files]\r\nNumber=1\r\nS1=WIN.INI\r\nD1=C:\\WINDOWS\\WIN.INI\r\n");
  std::filesystem::copy_file(REBOOT_COM_FIXTURE, drive.host("SWD/REBOOT.COM"));
}

// Picks configuration 5 on the selection screen and waits for the file error of
// the save.
class SwitchTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    lay_out(drive);
    tmux.emplace(std::vector<std::string>{DSWSTRT_PATH},
                 std::vector<std::string>{"SWD_DRIVE_C=" + drive.root().string(), "SWDWINPATH=C:\\WINDOWS",
                                          "SWDPATH=C:\\SWD", "SWDUSER=ann"});
    ASSERT_TRUE(tmux->started());
    ASSERT_TRUE(tmux->wait_for("5. Office")) << tmux->capture();
    tmux->type("5");
    ASSERT_TRUE(tmux->wait_for("File Error")) << tmux->capture();
  }

  testing::Drive drive;
  std::optional<TmuxSession> tmux;
};

TEST_F(SwitchTerminal, StatusDisplayWhileSavingAndRestoringThenTheTerminalBack) {
  std::string screen = tmux->capture();
  EXPECT_THAT(screen, HasSubstr("Saving Windows Configuration"));
  EXPECT_THAT(screen, HasSubstr("Source file:"));
  EXPECT_THAT(screen, HasSubstr("C:\\APPS\\A.INI"));
  EXPECT_THAT(screen, HasSubstr("Destination file:"));
  EXPECT_THAT(screen, HasSubstr("C:\\SWD\\SWD3\\A.INI"));
  EXPECT_THAT(screen, HasSubstr("Path not found"));
  EXPECT_THAT(screen, Not(HasSubstr("5. Office"))) << "the rows are hidden";
  tmux->type("y");

  ASSERT_TRUE(tmux->wait_for("Do you wish to reboot DOS?")) << tmux->capture();
  screen = tmux->capture();
  EXPECT_THAT(screen, HasSubstr("Restoring Windows Configuration"));
  EXPECT_THAT(screen, HasSubstr("C:\\WINDOWS\\WIN.INI"));
  tmux->type("n");

  ASSERT_TRUE(tmux->wait_exit()) << tmux->capture();
  EXPECT_EQ(tmux->exit_status(), 1) << "a file error was reported, even though it was passed";
  EXPECT_EQ(tmux->format("#{alternate_on}"), "0");
  EXPECT_THAT(tmux->capture(), Not(HasSubstr("Windows Configuration")));
  EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), "[windows]\r\nsaved=5\r\n");
  EXPECT_THAT(*drive.read("SWD/KTOSWD.INI"), HasSubstr("SWD_CURRENT=5"));
}

TEST_F(SwitchTerminal, RebootProgramRunsOnTheTerminalGivenBack) {
  tmux->type("y");
  ASSERT_TRUE(tmux->wait_for("Do you wish to reboot DOS?")) << tmux->capture();
  tmux->type("y");
  // The reboot program runs on the terminal as it was; after the file error it
  // runs as the starter's child, and the run still ends with status 1.
  ASSERT_TRUE(tmux->wait_for("REBOOT.COM: restarting the computer")) << tmux->capture();
  EXPECT_THAT(tmux->capture(), Not(HasSubstr("Windows Configuration")));
  EXPECT_EQ(tmux->format("#{alternate_on}"), "0");
  ASSERT_TRUE(tmux->wait_exit()) << tmux->capture();
  EXPECT_EQ(tmux->exit_status(), 1) << "a file error was reported, even though it was passed";
}

// An archiver runs on the terminal the screen is taken off for, where Ctrl+\
// and Ctrl+Z would quit or stop the switch along with it: they are off there as
// well, while Ctrl+C stays the interrupt that the save holds back.
TEST(SwitchTerminalArchiver, RunsWhereCtrlBackslashAndCtrlZStopNothing) {
  testing::Drive drive;
  drive.setup({"Active3=-1", "Active5=-1", "SWD_CURRENT=3", "Compress_Configs=1", "PKZIP_Path=C:\\PK\\"});
  drive.write("WINDOWS/SWDUSER.INI", "[SWDUSER]\r\nLast_User=ann\r\n");
  drive.write("SWD/INCLGLBL.INI", "[INCLUDE]\r\nNumber=1\r\nP1=C:\\WINDOWS\\WIN.INI\r\n");
  std::filesystem::create_directories(drive.host("SWD/SWD3"));
  std::filesystem::create_directories(drive.host("SWD/SWD5"));
  const std::string modes = drive.host("modes.txt").string();
  drive.write("PK/PKZIP.EXE", "#!/bin/sh\nstty -a > '" + modes + "'\nexit 1\n");
  std::filesystem::permissions(drive.host("PK/PKZIP.EXE"), std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  TmuxSession tmux(std::vector<std::string>{DSWSTRT_PATH, "/5P"},
                   std::vector<std::string>{"SWD_DRIVE_C=" + drive.root().string(), "SWDWINPATH=C:\\WINDOWS",
                                            "SWDPATH=C:\\SWD", "SWDUSER=ann"});
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for("File Error")) << tmux.capture();
  const std::string shown = drive.read("modes.txt").value_or("");
  EXPECT_THAT(shown, HasSubstr("intr = ^C;")) << shown;
  EXPECT_THAT(shown, HasSubstr("quit = <undef>;")) << shown;
  EXPECT_THAT(shown, HasSubstr("susp = <undef>;")) << shown;
  EXPECT_THAT(shown, Not(HasSubstr("-isig"))) << shown;
}

}  // namespace
}  // namespace starter
