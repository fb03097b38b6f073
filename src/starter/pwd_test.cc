/*
 * Drives the password dialog key by key against the preset password "AB1" and checks the collected
 * text, the asterisks, the warnings and the try count. The fixture puts the password straight into
 * the state, so no settings file or decoding is involved. One test builds a second session in line
 * mode to cover whole-line input and the end of input.
 */
#include "starter/pwd.h"

#include <gtest/gtest.h>

#include "starter/starter_testing.h"

namespace starter {
namespace {

using testing::Drive;
using testing::Session;

// The dialog loaded on its own (not modal) so that keys can be typed one by one.
class PwdTest : public ::testing::Test {
 protected:
  PwdTest() {
    run.prepare();
    run.state().password_text = "AB1";
    pwd().show();
  }
  Pwd& pwd() { return *run.starter().pwd; }
  forms::TextBox& box() { return pwd().get<forms::TextBox>("Text1"); }
  std::string error_line() { return pwd().get<forms::Label>("Label2").caption; }
  void type(std::string_view text) {
    for (char c : text) pwd().handle_event(forms::Event::character(static_cast<unsigned char>(c)));
  }

  // Declared before the session, which keeps a reference to it and so must be destroyed first.
  Drive drive;
  Session run{drive};
};

TEST_F(PwdTest, TheDesign) {
  EXPECT_EQ(pwd().caption, "Password Check");
  EXPECT_EQ(pwd().top, 3);
  EXPECT_EQ(pwd().left, 15);
  EXPECT_EQ(pwd().focused(), &pwd().control("Text1"));
  EXPECT_EQ(pwd().get<forms::Label>("Label1").caption, "Enter Password:");
  EXPECT_EQ(pwd().get<forms::Label>("Label2").fore_color, 12);
}

TEST_F(PwdTest, TypingCollectsUpperCaseAndShowsAsterisks) {
  // The space, '{' and '~' lie outside the accepted codes 33 to 122, which leaves A, C and 1.
  type("a {c~1");
  EXPECT_EQ(run.state().entered_password, "AC1");
  EXPECT_EQ(box().text, "***");
  EXPECT_EQ(run.script().snapshot_text().find("AC1"), std::string::npos) << "never shown";
  // Two backspaces cut "AC1" to "A", and the new keys make it "AB1".
  type("\b\bB1");
  EXPECT_EQ(run.state().entered_password, "AB1");
  EXPECT_EQ(box().text, "***");
}

TEST_F(PwdTest, WrongTriesWarnThenDeny) {
  type("x\r");
  EXPECT_EQ(error_line(), "Invalid password entered.  You get two more trys.");
  EXPECT_EQ(run.script().beeps(), 1);
  EXPECT_EQ(box().text, "");
  EXPECT_EQ(run.state().entered_password, "");
  EXPECT_NE(run.script().snapshot_text().find("You get two more"), std::string::npos);
  // The first check cleared the entry, so this compares an empty text and counts as the second
  // wrong try.
  pwd().get<forms::CommandButton>("ProcessC1").press();  // Process does what Enter does
  EXPECT_EQ(error_line(), "Invalid password entered.  You get one more try.");
  EXPECT_EQ(run.script().beeps(), 3);
  EXPECT_EQ(pwd().focused(), &pwd().control("Text1"));
  // Queued before the third try because the message box waits for its answer inside the type call
  // below.
  run.script().type("\r");  // answers ACCESS DENIED
  type("y\r");
  // The beeps add up over the three tries: 1 + 2 + 3 = 6.
  EXPECT_EQ(run.script().beeps(), 6);
  EXPECT_EQ(run.state().password_tries, 3);
  EXPECT_FALSE(pwd().loaded());
  EXPECT_FALSE(run.state().password_ok);
}

TEST_F(PwdTest, RightPasswordClosesTheDialog) {
  type("ab1\r");
  EXPECT_TRUE(run.state().password_ok);
  EXPECT_FALSE(pwd().loaded());
  EXPECT_EQ(run.state().password_tries, 0);
}

TEST_F(PwdTest, LineModeTypesTheLineThenEnterAndEndOfInputCancels) {
  Drive line_drive;
  Session line(line_drive, "ab2\n");
  line.prepare();
  line.state().password_text = "AB1";
  Pwd& dialog = *line.starter().pwd;
  dialog.show();
  dialog.line_input("ab2");
  EXPECT_EQ(line.state().password_tries, 1);
  EXPECT_EQ(line.err(), "Invalid password entered.  You get two more trys.\n");
  EXPECT_EQ(line.out(), "");
  // Cancelling closes the dialog without counting a try, so the count stays at 1.
  dialog.line_end();
  EXPECT_FALSE(dialog.loaded());
  EXPECT_EQ(line.state().password_tries, 1);
}

}  // namespace
}  // namespace starter
