#include "starter/password.h"

#include <gtest/gtest.h>

#include "starter/pwd.h"
#include "starter/starter_testing.h"

namespace starter {
namespace {

using testing::Drive;
using testing::Session;

// The gate for configuration 7, which is also the current one: once the gate
// hands over, the switch ends the program at once.
class GateTest : public ::testing::Test {
 protected:
  // The end of the program, or nothing when the gate returned.
  std::optional<common::ProgramEnd> gate(Session& run) {
    run.prepare();
    run.state().active[7] = -1;
    run.state().current_config = 7;
    run.state().selected_config = 7;
    run.state().selected_text = "7";
    run.ktomain().show();
    try {
      ktomod1_get_password(run.starter());
    } catch (const common::ProgramEnd& end) {
      return end;
    }
    return std::nullopt;
  }
  Drive drive;
};

TEST_F(GateTest, ShortOrBlankValuesMeanNoPassword) {
  for (const char* value : {"pwd7=", "pwd7=ab", "pwd7=     ", "pwd8=" /* none for 7 */}) {
    drive.setup({value});
    Session run(drive);
    EXPECT_TRUE(gate(run)) << value << ": the switch ran without a dialog";
    EXPECT_FALSE(run.starter().pwd->loaded());
  }
}

TEST_F(GateTest, ThreeStoredCharactersGiveATwoCharacterPassword) {
  drive.setup({"pwd7=" + testing::scrambled("AB", 3)});
  Session run(drive);
  run.script().type("ab\r");
  EXPECT_TRUE(gate(run));
  EXPECT_EQ(run.state().password_text, "AB");
  EXPECT_TRUE(run.state().password_ok);
}

TEST_F(GateTest, UndecodableCharacterIsAnErrorThatIgnoreLeavesOut) {
  // '\x01' decodes below 0 with shift 5 and bias 10.
  drive.setup({"pwd7=" + testing::scrambled("A", 5) + "\x01" + testing::scrambled("B", 5).substr(1)});
  Session run(drive);
  run.script().type("i");  // Ignore in the error dialog
  run.script().type("ab\r");
  EXPECT_TRUE(gate(run));
  EXPECT_EQ(run.state().password_text, "AB");
}

TEST_F(GateTest, BaseAndBiasComeFromTheRecord) {
  drive.setup({"pwd7=" + testing::scrambled("XY", 2, 60, 0)});
  Session run(drive);
  run.state().password_key = {60, 0};
  run.script().type("xy\r");
  EXPECT_TRUE(gate(run));
}

TEST_F(GateTest, WrongTriesCountOverTheRunAcrossDialogs) {
  drive.setup({"pwd7=" + testing::scrambled("AB", 5)});
  Session run(drive);
  // Two wrong tries, then Cancel (Tab to Process, Tab to Cancel, Enter).
  run.script().type("x\ry\r\t\t\r");
  EXPECT_FALSE(gate(run));
  EXPECT_EQ(run.state().password_tries, 2);
  EXPECT_EQ(run.script().beeps(), 3);
  EXPECT_FALSE(run.starter().pwd->loaded());
  // A new dialog: the next wrong try is the third, ACCESS DENIED (Enter answers it).
  run.script().type("z\r\r");
  EXPECT_FALSE(gate(run));
  EXPECT_EQ(run.state().password_tries, 3);
  EXPECT_EQ(run.script().beeps(), 6);
  EXPECT_FALSE(run.state().password_ok);
  EXPECT_FALSE(run.starter().pwd->loaded());
  // The right password is taken whatever the count.
  run.script().type("AB\r");
  EXPECT_TRUE(gate(run));
}

}  // namespace
}  // namespace starter
