// The forms demo in tmux at 80 by 25, read back as a user sees it: the form where
// it stands in the DOS colours, keys with their modifiers, the message box's
// default, the request to enlarge a small terminal, and the terminal given back
// on every way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "testing/temp_drive.h"
#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;

class FormsTerminalTest : public testing::Test {
 protected:
  std::string answer_path() const { return dir_.host("answer").string(); }
  std::string answer() const {
    std::ifstream in(answer_path());
    std::string text;
    std::getline(in, text);
    return text;
  }

  // The demo alone: the pane dies with it.
  std::vector<std::string> demo() const { return {FORMS_DEMO, answer_path()}; }

  // The demo run by a shell that stays: after the demo ends the shell reports its
  // status and any terminal mode that was not given back (no echo, no canonical
  // input), so the pane shows the terminal as the next program finds it. The
  // shell outlives a Ctrl+C that interrupts the demo.
  std::vector<std::string> demo_in_shell(const std::string& term = "tmux-256color") const {
    return {"env", "TERM=" + term, "sh", "-c",
            "trap : INT; \"$0\" \"$1\"; echo \"ended $?\"; stty -a | tr ' ;' '\\n\\n' | grep -x -e -icanon -e -echo;"
            " echo checked; exec sleep 60",
            FORMS_DEMO, answer_path()};
  }

  // Waits until the demo shows its form.
  static void expect_form(TmuxSession& tmux) {
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.wait_for("Forms Demo")) << tmux.capture();
  }

  // The terminal's modes as a shell wants them: cursor shown, keypad in normal
  // mode, no mouse reports, echo and line input back on.
  static void expect_modes_given_back(const TmuxSession& tmux, int status) {
    ASSERT_TRUE(tmux.wait_for("checked")) << tmux.capture();
    const std::string screen = tmux.capture();
    EXPECT_NE(screen.find("ended " + std::to_string(status)), std::string::npos) << screen;
    EXPECT_EQ(screen.find("-icanon"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("-echo"), std::string::npos) << screen;
    EXPECT_EQ(tmux.format("#{cursor_flag} #{keypad_cursor_flag} #{mouse_any_flag}"), "1 0 0");
  }

  // The modes, and the main screen back without the form.
  static void expect_terminal_given_back(const TmuxSession& tmux, int status) {
    expect_modes_given_back(tmux, status);
    EXPECT_EQ(tmux.capture().find("Forms Demo"), std::string::npos) << tmux.capture();
    EXPECT_EQ(tmux.format("#{alternate_on}"), "0");
  }

  testkit::TempDrive dir_;
};

// The process the shell of the pane started: the demo.
pid_t demo_pid(const TmuxSession& tmux) {
  const std::string shell = tmux.format("#{pane_pid}");
  std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
  pid_t pid = 0;
  children >> pid;
  return pid;
}

TEST_F(FormsTerminalTest, FormDrawnAtItsPlaceWithCaptionCentredInDosColours) {
  TmuxSession tmux(demo());
  expect_form(tmux);
  const std::vector<std::string> lines = tmux.lines();
  ASSERT_EQ(lines.size(), 25u);
  // The form's corner at row 5, column 10, 60 columns wide; the caption centred.
  const auto rule = [](int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "\u2500";
    return out;
  };
  EXPECT_EQ(lines[5], std::string(10, ' ') + "\u250c" + rule(23) + " Forms Demo " + rule(23) + "\u2510");
  EXPECT_EQ(lines[6], std::string(10, ' ') + "\u2502 Type a name, then press Ask." + std::string(29, ' ') + "\u2502");
  EXPECT_EQ(lines[16], std::string(10, ' ') + "\u2514" + rule(58) + "\u2518");
  EXPECT_EQ(lines[4], "");
  // Blue (DOS 1) is the terminal's 4, red (DOS 4) its 1, bright white (DOS 15) its 15.
  const std::string colours = tmux.capture_attributes();
  EXPECT_NE(colours.find("\033[34mType a name"), std::string::npos) << colours;
  EXPECT_NE(colours.find("\033[31mLast key"), std::string::npos) << colours;
  EXPECT_NE(colours.find("\033[107m\u250c"), std::string::npos) << colours;
}

TEST_F(FormsTerminalTest, KeysArriveWithShiftAndEnterAnswersTheDefault) {
  TmuxSession tmux(demo());
  expect_form(tmux);
  tmux.type("Zo\u00e9");
  tmux.send_keys({"S-Enter"});
  EXPECT_TRUE(tmux.wait_for("Last key: 13 shift 1")) << tmux.capture();
  tmux.send_keys({"Enter"});
  EXPECT_TRUE(tmux.wait_for("Last key: 13 shift 0")) << tmux.capture();
  // Ctrl+C is a key like any other, not the end of the program.
  tmux.send_keys({"C-c"});
  EXPECT_TRUE(tmux.wait_for("Last key: 67 shift 2")) << tmux.capture();
  // Shift+Tab goes back round to Exit; two Tabs then reach Ask.
  tmux.send_keys({"BTab", "Tab", "Tab", "Enter"});
  ASSERT_TRUE(tmux.wait_for("Keep the name Zo\u00e9?")) << tmux.capture();
  EXPECT_TRUE(tmux.wait_for("Question"));
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_gone("Question")) << tmux.capture();
  EXPECT_EQ(answer(), "6");
  tmux.send_keys({"Tab", "Enter"});  // from Ask on to Exit
  ASSERT_TRUE(tmux.wait_exit()) << tmux.capture();
  EXPECT_EQ(tmux.exit_status(), 0);
}

TEST_F(FormsTerminalTest, AltLetterAnswersAndEscapeAloneDoesNot) {
  TmuxSession tmux(demo());
  expect_form(tmux);
  tmux.send_keys({"M-a"});
  ASSERT_TRUE(tmux.wait_for("Question")) << tmux.capture();
  tmux.send_keys({"Escape"});  // nothing in a Yes/No box
  tmux.send_keys({"M-n"});
  ASSERT_TRUE(tmux.wait_gone("Question")) << tmux.capture();
  EXPECT_EQ(answer(), "7");
}

TEST_F(FormsTerminalTest, SmallTerminalAsksToBeEnlargedUntilResized) {
  TmuxSession tmux(demo());
  expect_form(tmux);
  tmux.resize(70, 20);
  ASSERT_TRUE(tmux.wait_for("Please enlarge the terminal to at least 80 by 25 characters.")) << tmux.capture();
  EXPECT_EQ(tmux.capture().find("Forms Demo"), std::string::npos);
  tmux.send_keys({"M-a"});  // unseen forms take no keys
  // Narrower than the request, it wraps: the size asked for still shows.
  tmux.resize(40, 10);
  ASSERT_TRUE(tmux.wait_for("Please enlarge the terminal to at least\n80 by 25 characters.")) << tmux.capture();
  tmux.resize(100, 30);
  ASSERT_TRUE(tmux.wait_for("Forms Demo")) << tmux.capture();
  const std::vector<std::string> lines = tmux.lines();
  ASSERT_EQ(lines.size(), 30u);
  // Centred: 10 columns and 2 rows more on each side.
  EXPECT_EQ(lines[7].find("\u250c"), 20u) << lines[7];
  EXPECT_EQ(tmux.capture().find("Question"), std::string::npos);
}

TEST_F(FormsTerminalTest, ClickCountsFromTheCentredScreen) {
  TmuxSession tmux(demo());
  expect_form(tmux);
  tmux.resize(100, 30);
  ASSERT_TRUE(tmux.wait_for("Forms Demo"));
  tmux.click(2 + 13, 10 + 35);  // between the buttons: nothing
  tmux.click(2 + 13, 10 + 25);  // on Ask
  ASSERT_TRUE(tmux.wait_for("Question")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_gone("Question"));
  EXPECT_EQ(answer(), "6");
}

TEST_F(FormsTerminalTest, TerminalGivenBackAtTheEnd) {
  TmuxSession tmux(demo_in_shell());
  expect_form(tmux);
  tmux.send_keys({"M-x"});
  expect_terminal_given_back(tmux, 0);
}

TEST_F(FormsTerminalTest, TerminalGivenBackWhenASignalEndsTheProgram) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT}) {
    SCOPED_TRACE(strsignal(sig));
    TmuxSession tmux(demo_in_shell());
    expect_form(tmux);
    const pid_t pid = demo_pid(tmux);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, sig), 0);
    expect_terminal_given_back(tmux, 128 + sig);
  }
}

// Ctrl+C typed while the form waits is a key that reaches it; typed while the
// program works, it is the interrupt that ends the program, the terminal given
// back. Ctrl+\ and Ctrl+Z stop nothing.
TEST_F(FormsTerminalTest, CtrlCIsAKeyWhileWaitingAndInterruptsWork) {
  TmuxSession tmux(demo_in_shell());
  expect_form(tmux);
  tmux.send_keys({"C-c"});
  ASSERT_TRUE(tmux.wait_for("Last key: 67 shift 2")) << tmux.capture();
  tmux.send_keys({"M-w"});
  ASSERT_TRUE(tmux.wait_for("Working")) << tmux.capture();
  tmux.send_keys({"C-\\", "C-z"});
  const pid_t pid = demo_pid(tmux);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string fields;
  std::getline(stat, fields);
  ASSERT_FALSE(fields.empty()) << "the demo works on";
  EXPECT_EQ(fields[fields.rfind(')') + 2], 'S') << "neither quit nor stopped: " << fields;
  tmux.send_keys({"C-c"});
  expect_terminal_given_back(tmux, 128 + SIGINT);
}

// vt100's terminfo strings carry padding ("$<2>" after sgr0): what the signal
// handler writes is made ready with it carried out, never shown. (vt100 has no
// alternate screen: the form stays on the main one.)
TEST_F(FormsTerminalTest, TerminalGivenBackWithoutPaddingShown) {
  TmuxSession tmux(demo_in_shell("vt100"));
  expect_form(tmux);
  const pid_t pid = demo_pid(tmux);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  expect_modes_given_back(tmux, 128 + SIGTERM);
  std::string shown = tmux.capture();
  std::erase(shown, '\n');  // padding may have wrapped at the last column
  EXPECT_EQ(shown.find("$<"), std::string::npos) << tmux.capture();
}

}  // namespace
