// The starter run whole on a scripted screen: the selection screen as main_main
// leaves it, keys picking configurations, refusals, Exit, and the password tries
// of one run across two dialogs.
#include <string>

#include <gtest/gtest.h>

#include "starter/starter_testing.h"

namespace starter {
namespace {

using testing::Drive;
using testing::Session;

constexpr int kYellow = 14;

class StarterScreen : public ::testing::Test {
 protected:
  // Configurations 2, 4 (password "AB") and 12, the last one current for ann.
  StarterScreen() {
    drive.setup({"Active2=-1", "Active4=-1", "pwd4=" + testing::scrambled("AB", 7), "Active12=-1",
                 "SWD12_TXT=Twelve", "SWD_CURRENT=12"});
    drive.write("WINDOWS/SWDUSER.INI", "[SWDUSER]\r\nLast_User=ann\r\n");
    drive.env().set("SWDUSER", "ann");
    for (int n : {2, 4, 12}) std::filesystem::create_directories(drive.host("SWD/SWD" + std::to_string(n)));
  }
  // Starts the run; the keys queued are served once main_main has returned.
  common::ProgramEnd run_keys(std::string_view keys) {
    run.script().type(keys);
    return run.run("");
  }
  std::string current() { return run.setting(common::catalog::kSwdCurrent); }

  Drive drive;
  Session run{drive};
};

TEST_F(StarterScreen, OpensOnThePageOfTheCurrentConfigurationWithItsRowMarked) {
  main_main(run.starter(), drive.env(), "");
  const auto screen = run.script().snapshot();
  EXPECT_NE(screen[4].find("[ Page 1 ]"), std::string::npos) << screen[4];
  EXPECT_NE(screen[11].find("12. Twelve"), std::string::npos) << screen[11];
  // Row 2 of the page (screen rows 10 to 13 at column 6 to 31) stands on yellow.
  EXPECT_EQ(run.script().screen().at(11, 10).bg, kYellow);
  EXPECT_EQ(run.script().screen().at(7, 10).bg, 7);
  EXPECT_EQ(run.ktomain().focused(), &run.ktomain().row(2));
  EXPECT_FALSE(run.starter().opening->loaded());
}

TEST_F(StarterScreen, EnterOnTheCurrentRowEndsWithoutASwitchAndWritesShiftKey) {
  for (int shift : {0, static_cast<int>(forms::kShift)}) {
    SCOPED_TRACE(shift);
    Session fresh(drive);
    fresh.script().push(forms::Event::key(forms::kKeyReturn, 13, shift));
    EXPECT_EQ(fresh.run("").status, 0);
    EXPECT_EQ(fresh.setting(common::catalog::kShiftKey), shift ? "-1" : "0");
    EXPECT_EQ(fresh.setting(common::catalog::kSwdCurrent), "12");
  }
}

TEST_F(StarterScreen, ADigitSwitchesToThatRowOfThePageShown) {
  // Page 0 through its button, then 2: configuration 2, which has no password.
  run.script().push(forms::Event::click(2, 66));  // page button 0
  EXPECT_EQ(run_keys("2").status, 0);
  EXPECT_EQ(run.state().selected_config, 2);
  EXPECT_EQ(current(), "2");
}

TEST_F(StarterScreen, RefusalStaysOnTheScreenAndExitEndsWithoutSelecting) {
  main_main(run.starter(), drive.env(), "");
  // 5 on page 1 is configuration 15, not in use.
  run.script().type("5");
  EXPECT_THROW(run.ui().run(), forms::ScriptExhausted);
  EXPECT_NE(run.script().snapshot()[22].find("Selected configuration does NOT exist"), std::string::npos);
  EXPECT_EQ(run.script().beeps(), 1);
  EXPECT_EQ(run.state().selected_config, 15);
  // Exit (Alt+X): the end, status 0 after the refusal, without a switch.
  run.script().push(forms::Event::key('X', 0, forms::kAlt));
  try {
    run.ui().run();
    FAIL() << "Exit did not end the program";
  } catch (const common::ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_EQ(run.state().selected_config, 15);
  EXPECT_EQ(current(), "12");
}

TEST_F(StarterScreen, PasswordTriesCountAcrossDialogsOfOneRun) {
  run.script().push(forms::Event::click(2, 66));
  // 4, two wrong tries and Cancel; 4 again, a third wrong try: ACCESS DENIED.
  run.script().type("4x\ry\r\t\t\r4z\r\r");
  // Then 4 once more with the right password.
  run.script().type("4ab\r");
  EXPECT_EQ(run.run("").status, 1) << "access was denied on the way";
  EXPECT_EQ(run.state().password_tries, 3);
  EXPECT_EQ(run.script().beeps(), 1 + 2 + 3);
  EXPECT_EQ(current(), "4");
}

}  // namespace
}  // namespace starter
