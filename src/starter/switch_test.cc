/*
 * Calls the switch directly, without start-up or a password gate in front of it, and checks the
 * files, the settings and the screen it leaves behind. The fixture lays out a small drive and a
 * shown main form. Each test then writes its setup lines, fills in the selection and uses call(),
 * which turns the thrown ProgramEnd into a value whose status can be compared.
 */
#include "starter/switch.h"

#include <gtest/gtest.h>

#include "starter/starter_testing.h"

namespace starter {
namespace {

using testing::Drive;
using testing::Session;

// The switch called as the start-up or the password gate calls it, on a record
// prepared for the drive, with configuration 3 current.
class SwitchCall : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.write("WINDOWS/PROGMAN.INI", "[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\n");
    drive.write("SWD/INCLGLBL.INI", "[INCLUDE]\r\nNumber=1\r\nP1=C:\\WINDOWS\\PROGMAN.INI\r\n");
    std::filesystem::create_directories(drive.host("SWD/SWD3"));
    run.prepare();
    run.ktomain().show();
    run.state().current_config = 3;
  }
  common::ProgramEnd call() {
    try {
      ktomod1_process_selection(run.starter());
    } catch (const common::ProgramEnd& end) {
      return end;
    }
    // Reached only when nothing was thrown. The failure is recorded here because the default
    // ProgramEnd returned next could otherwise pass for a real ending.
    ADD_FAILURE() << "the switch returned";
    return {};
  }

  Drive drive;
  Session run{drive};
};

TEST_F(SwitchCall, ASaveRequestKeepsTheGroupLinesOfAReloadGroupsOnlyConfiguration) {
  // The recorded number starts at 5, unlike the 3 in the state, so reading 3 at the end proves
  // that the switch wrote it.
  drive.setup({"osgi3=1", "SWD_CURRENT=5"});
  run.state().save_request = true;
  run.state().selected_config = 3;
  run.state().selected_text = "3";
  EXPECT_EQ(call().status, 0);
  EXPECT_EQ(drive.read("SWD/SWD3/PROGMAN.INI"), "[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\n");
  EXPECT_EQ(run.setting("SWD_CURRENT"), "3");
}

TEST_F(SwitchCall, TheCurrentConfigurationSelectedEndsAtOnce) {
  drive.setup({"SWD_CURRENT=3"});
  run.state().selected_config = 3;
  run.state().selected_text = "3";
  EXPECT_EQ(call().status, 0);
  EXPECT_FALSE(drive.read("SWD/FILES3.INI")) << "nothing saved";
  EXPECT_FALSE(run.ktomain().label("Label6").visible) << "no status display";
}

}  // namespace
}  // namespace starter
