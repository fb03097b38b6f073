// The real DSWSTRT in tmux at 80 by 25, as a user sees it: the selection screen
// with its rows, page button and highlight, paging, a refusal on the message
// line, the password dialog masking what is typed, the way out by Exit, and the
// line mode on a terminal the screen cannot be drawn on.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "starter/starter_testing.h"
#include "tmux_session.h"

namespace starter {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Configurations 1, 3 (current, password "AB") and 12; the current row in cyan.
TmuxSession start(const testing::Drive& drive) {
  drive.setup({"Active1=-1", "SWD1_TXT=Office", "Active3=-1", "SWD3_TXT=Games", "pwd3=" + testing::scrambled("AB", 5),
               "Active12=-1", "SWD12_TXT=Twelve", "SWD_CURRENT=3", "HIbcolor=cyan"});
  drive.write("WINDOWS/SWDUSER.INI", "[SWDUSER]\r\nLast_User=ann\r\n");
  return TmuxSession({DSWSTRT_PATH},
                     {"SWD_DRIVE_C=" + drive.root().string(), "SWDWINPATH=C:\\WINDOWS", "SWDPATH=C:\\SWD", "SWDUSER=ann"});
}

TEST(StarterTerminal, SelectionScreenPagesRefusesAndAsksThePassword) {
  testing::Drive drive;
  TmuxSession tmux = start(drive);
  ASSERT_TRUE(tmux.started());
  // The splash shows the version line too: wait for the selection form's own
  // bottom frame line, drawn with the rest of the form.
  const std::string bottom = "   └────────────────────────────────────────────────────────────────────────┘";
  ASSERT_TRUE(tmux.wait_for("[ Page 0 ]")) << tmux.capture();
  ASSERT_TRUE(tmux.wait_for(bottom)) << tmux.capture();

  std::vector<std::string> screen = tmux.lines();
  ASSERT_GE(screen.size(), 25u);
  EXPECT_EQ(screen[0], "   ┌───────────────────── Select Windows Configuration ─────────────────────┐");
  EXPECT_EQ(screen[2], "   │  ┌────────────────────────┐      ┌────────────────────────┐ [ Page 0 ] │");
  EXPECT_EQ(screen[7], "   │  │1. Office              █│      │6. This entry is NOT   █│            │");
  EXPECT_THAT(screen[15], HasSubstr("│3. Games "));
  EXPECT_EQ(screen[23], "   │  Swapdesk, Version 7.2                                                 │");
  EXPECT_EQ(screen[24], bottom);
  // Row 3 (screen line 15) stands on light cyan; row 1 (line 7) on white.
  const std::vector<std::string> rows = [&] {
    std::vector<std::string> lines;
    std::string all = tmux.capture_attributes(), line;
    for (char c : all) {
      if (c == '\n') lines.push_back(std::exchange(line, {}));
      else line += c;
    }
    lines.push_back(line);
    return lines;
  }();
  ASSERT_GE(rows.size(), 16u);
  EXPECT_THAT(rows[15], HasSubstr("\x1b[106m"));
  EXPECT_THAT(rows[7], Not(HasSubstr("\x1b[106m")));

  // A digit of an entry not in use: the message line says so.
  tmux.type("5");
  ASSERT_TRUE(tmux.wait_for("Selected configuration does NOT exist")) << tmux.capture();
  EXPECT_THAT(tmux.lines()[22], HasSubstr("│  Selected configuration does NOT exist "));

  // The focus starts on row 3: eight Tabs reach page button 1.
  tmux.send_keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Enter"});
  ASSERT_TRUE(tmux.wait_for("[ Page 1 ]")) << tmux.capture();
  screen = tmux.lines();
  EXPECT_THAT(screen[2], HasSubstr("[ 0 ]"));
  EXPECT_THAT(screen[11], HasSubstr("│12. Twelve "));

  // Back on page 0 the current configuration, picked, asks for its password.
  tmux.send_keys({"BTab", "Enter"});
  ASSERT_TRUE(tmux.wait_for("[ Page 0 ]")) << tmux.capture();
  tmux.type("3");
  ASSERT_TRUE(tmux.wait_for("Password Check")) << tmux.capture();
  tmux.type("abc");
  ASSERT_TRUE(tmux.wait_for("│ │***   ")) << tmux.capture();
  EXPECT_THAT(tmux.capture(), Not(HasSubstr("abc")));
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("You get two more")) << tmux.capture();
  EXPECT_THAT(tmux.capture(), Not(HasSubstr("***")));

  // The right one: the switch finds 3 in place and the program ends.
  tmux.type("ab");
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_exit()) << tmux.capture();
  EXPECT_EQ(tmux.exit_status(), 0);
  EXPECT_THAT(tmux.capture(), Not(HasSubstr("Select Windows Configuration")));
  EXPECT_THAT(*drive.read("SWD/KTOSWD.INI"), HasSubstr("SHIFTKEY=0\r\nDOSSTRTL=3\r\nDOSSTRTT=0\r\n"));
}

// A current configuration that cannot be selected keeps no one on the screen:
// Exit ends the program and gives the terminal back.
TEST(StarterTerminal, ExitEndsWhateverTheCurrentConfigurationIs) {
  const struct {
    const char* what;
    std::vector<std::string> lines;
  } cases[] = {
      {"Reload Groups only", {"Active3=-1", "SWD3_TXT=Games", "osgi3=1"}},
      {"not in use", {"Active3=0", "visible3=1"}},
      {"behind a password", {"Active3=-1", "SWD3_TXT=Games", "pwd3=" + testing::scrambled("AB", 5)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::Drive drive;
    std::string settings = "[Swapdesk_Setup]\r\nActive1=-1\r\nSWD1_TXT=Office\r\nSWD_CURRENT=3\r\n";
    for (const auto& line : c.lines) settings += line + "\r\n";
    drive.write("SWD/KTOSWD.INI", settings);
    TmuxSession tmux({DSWSTRT_PATH},
                     {"SWD_DRIVE_C=" + drive.root().string(), "SWDWINPATH=C:\\WINDOWS", "SWDPATH=C:\\SWD"});
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.wait_for("[ Page 0 ]")) << tmux.capture();
    tmux.send_keys({"M-x"});
    ASSERT_TRUE(tmux.wait_exit()) << tmux.capture();
    EXPECT_EQ(tmux.exit_status(), 0);
    EXPECT_EQ(tmux.format("#{alternate_on}"), "0");
    EXPECT_THAT(tmux.capture(), Not(HasSubstr("Select Windows Configuration")));
  }
}

// Bytes that are not UTF-8 (a lone continuation byte, one that starts nothing,
// a character cut short) are passed over: the keys after them still act.
TEST(StarterTerminal, BytesThatAreNotUtf8DoNotStopTheKeys) {
  testing::Drive drive;
  TmuxSession tmux = start(drive);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for("[ Page 0 ]")) << tmux.capture();
  tmux.send_keys({"-H", "80", "ff", "e2", "82"});
  tmux.send_keys({"BSpace"});
  tmux.send_keys({"M-x"});
  ASSERT_TRUE(tmux.wait_exit()) << tmux.capture();
  EXPECT_EQ(tmux.exit_status(), 0);
}

// The screen on a terminal that can show it; where TERM names no terminfo entry,
// or one that cannot move the cursor, line mode with the rows and a prompt that
// names the answers. Either way Exit ends the program, and no terminfo padding
// (vt100's clear ends in "$<50>") shows on the terminal.
TEST(StarterTerminal, EachTermGetsTheScreenOrLineModeWithItsPrompt) {
  const struct {
    std::vector<std::string> term;  // arguments of env that set TERM
    bool screen;
  } cases[] = {
      {{"TERM=tmux-256color"}, true}, {{"TERM=xterm-256color"}, true}, {{"TERM=screen"}, true},
      {{"TERM=vt100"}, true},         {{"TERM=dumb"}, false},          {{"TERM=no-such-terminal"}, false},
      {{"TERM="}, false},             {{"-u", "TERM"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term.back());
    testing::Drive drive;
    drive.setup({"Active1=-1", "SWD1_TXT=Office", "SWD_CURRENT=1"});
    // A shell that stays shows what the program wrote last, and its status.
    std::vector<std::string> argv = {"sh", "-c", "\"$@\"; echo \"ended $?\"; exec sleep 60", "sh", "env"};
    argv.insert(argv.end(), c.term.begin(), c.term.end());
    argv.push_back(DSWSTRT_PATH);
    TmuxSession tmux(argv, {"SWD_DRIVE_C=" + drive.root().string(), "SWDWINPATH=C:\\WINDOWS", "SWDPATH=C:\\SWD"});
    ASSERT_TRUE(tmux.started());
    if (c.screen) {
      ASSERT_TRUE(tmux.wait_for("[ Page 0 ]")) << tmux.capture();
      tmux.send_keys({"M-x"});
    } else {
      const std::string prompt = "configuration number, p<digit> for a page, x to exit:";
      ASSERT_TRUE(tmux.wait_for("9. This entry is NOT being used.\n" + prompt)) << tmux.capture();
      EXPECT_THAT(tmux.capture(), HasSubstr("1. Office\n"));
      EXPECT_THAT(tmux.capture(), Not(HasSubstr("Swapdesk")));
      tmux.send_keys({"x", "Enter"});
    }
    ASSERT_TRUE(tmux.wait_for("ended 0")) << tmux.capture();
    std::string shown = tmux.capture();
    EXPECT_THAT(shown, Not(HasSubstr("Select Windows Configuration")));
    std::erase(shown, '\n');  // padding may have wrapped at the last column
    EXPECT_THAT(shown, Not(HasSubstr("$<")));
  }
}

// Line mode on a terminal (one that cannot have the screen) reads the password
// without showing it.
TEST(StarterTerminal, LineModeOnATerminalDoesNotShowThePassword) {
  testing::Drive drive;
  drive.setup({"Active1=-1", "SWD1_TXT=Office", "Active3=-1", "SWD3_TXT=Games",
               "pwd3=" + testing::scrambled("AB", 5), "SWD_CURRENT=1"});
  TmuxSession tmux({"env", "TERM=dumb", DSWSTRT_PATH},
                   {"SWD_DRIVE_C=" + drive.root().string(), "SWDWINPATH=C:\\WINDOWS", "SWDPATH=C:\\SWD"});
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for("x to exit:")) << tmux.capture();
  tmux.send_keys({"3", "Enter"});
  ASSERT_TRUE(tmux.wait_for("password:")) << tmux.capture();
  tmux.type("AB");
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_exit()) << tmux.capture();
  EXPECT_THAT(tmux.capture(), Not(HasSubstr("AB")));
}

// A terminal closed while hangups are ignored (nohup) ends the input for good:
// the run ends with status 1, as at the end of input, and does not abort.
TEST(StarterTerminal, ATerminalClosedUnderNohupEndsTheRunWithStatusOne) {
  testing::Drive drive;
  drive.setup({"Active1=-1", "SWD1_TXT=Office", "SWD_CURRENT=1"});
  const std::filesystem::path status = drive.host("STATUS");
  {
    TmuxSession tmux({"sh", "-c", "trap '' HUP; \"$0\" 2>/dev/null; echo $? > \"$1\"", DSWSTRT_PATH, status.string()},
                     {"SWD_DRIVE_C=" + drive.root().string(), "SWDWINPATH=C:\\WINDOWS", "SWDPATH=C:\\SWD"});
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.wait_for("[ Page 0 ]")) << tmux.capture();
  }  // the terminal closes
  for (int i = 0; i < 100 && testkit::read_file(status).value_or("").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(testkit::read_file(status).value_or("none"), "1\n");
}

TEST(StarterTerminal, ShiftEnterIsRecordedAndACancelledPasswordChangesNothing) {
  testing::Drive drive;
  TmuxSession tmux = start(drive);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for("[ Page 0 ]")) << tmux.capture();
  // The focus is on row 3, the current configuration.
  tmux.send_keys({"S-Enter"});
  ASSERT_TRUE(tmux.wait_for("Password Check")) << tmux.capture();
  EXPECT_THAT(*drive.read("SWD/KTOSWD.INI"), HasSubstr("SHIFTKEY=-1\r\n"));
  tmux.send_keys({"Tab", "Tab", "Enter"});
  ASSERT_TRUE(tmux.wait_gone("Password Check")) << tmux.capture();
  EXPECT_THAT(tmux.lines()[15], HasSubstr("│3. Games "));
  EXPECT_FALSE(tmux.exit_status());
}

}  // namespace
}  // namespace starter
