// Two configurations made with swdsetup alone (a global include entry and
// compression among their settings), switched by the real DSWSTRT, every file
// found where it belongs; remove then new starts afresh; and a settings file
// that cannot be written ends swdsetup with status 1.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "switch_drive.h"
#include "testing/child.h"
#include "testing/temp_drive.h"

namespace {


// Drives the built swdsetup and DSWSTRT programs as child processes and checks the files they
// leave behind. Each test gets its own temporary drive, and the steps of a test share nothing but
// what lies on it, so their order is part of the test: a live file must be saved with S before the
// next text overwrites it, and P can only bring back what an earlier S stored. The helpers setup
// and starter expect success; a step meant to fail calls run itself and inspects status and
// output.
class SetupSwitch : public ::testing::Test {
 protected:
  SetupSwitch() {
    drive_.write("WINDOWS/WIN.INI", "win of one\r\n");
    drive_.write("APP/APP.CFG", "app of one\r\n");
    drive_.make_dir("SWAPDESK");
  }

  testkit::Outcome run(const std::string& program, const std::vector<std::string>& args,
                         bool unprivileged = false, const std::string& input = "") {
    const std::vector<std::string> env{"SWD_DRIVE_C=" + drive_.root().string(), "SWDWINPATH=C:\\WINDOWS",
                                       "SWDPATH=C:\\SWAPDESK", "PATH=/usr/bin:/bin"};
    return testkit::run(
        {.program = program, .args = args, .env = env, .cwd = drive_.root(), .input = input, .unprivileged = unprivileged});
  }
  // A failure is recorded but the test goes on. args must not be empty, since its first element
  // names the failed command.
  int setup(const std::vector<std::string>& args, const std::string& input = "") {
    const testkit::Outcome o = run(SWDSETUP_PATH, args, false, input);
    EXPECT_EQ(o.status, 0) << args[0] << ": " << o.err;
    return o.status;
  }
  // ASSERT_EQ needs a void function and leaves only this helper, so the calling test still runs
  // its remaining steps.
  void starter(const std::string& command) {
    const testkit::Outcome o = run(DSWSTRT_PATH, {command});
    ASSERT_EQ(o.status, 0) << command << ": " << o.err;
  }
  std::string file(const std::string& relative) { return drive_.read(relative).value_or("(missing)"); }

  testkit::TempDrive drive_;
};

TEST_F(SetupSwitch, ConfigurationsMadeBySwdsetupSwitchAndRemoveThenNewStartsAfresh) {
  setup({"new", "1", "One", "C:\\WINDOWS\\WIN.INI"});
  setup({"new", "2", "Two", "C:\\WINDOWS\\WIN.INI"});
  setup({"include", "--global", "C:\\APP\\APP.CFG"});
  setup({"set", "--global", "compress", "on"});
  setup({"password", "1"}, "secret\n");
  starter("/1S");
  drive_.write("WINDOWS/WIN.INI", "win of two\r\n");
  drive_.write("APP/APP.CFG", "app of two\r\n");
  starter("/2S");
  EXPECT_TRUE(drive_.exists("SWAPDESK/SWD2/SWD2.ZIP"));

  // Configuration 2's texts are live at this point, so finding those of "one" proves a real
  // restore. Configuration 1 has a password by now, yet P gets through with no input to answer a
  // question.
  starter("/1P");
  EXPECT_EQ(file("WINDOWS/WIN.INI"), "win of one\r\n");
  EXPECT_EQ(file("APP/APP.CFG"), "app of one\r\n");
  EXPECT_TRUE(drive_.exists("SWAPDESK/SWD1/SWD1.ZIP"));
  starter("/2P");
  EXPECT_EQ(file("WINDOWS/WIN.INI"), "win of two\r\n");
  EXPECT_EQ(file("APP/APP.CFG"), "app of two\r\n");

  // Configuration 1 again, from nothing: its old WIN.INI and password never
  // come back.
  setup({"remove", "1"});
  // After a plain remove, new is still refused for the same number, and the error must name the
  // command that clears the way.
  const testkit::Outcome refused = run(SWDSETUP_PATH, {"new", "1", "Fresh", "C:\\APP\\APP.CFG"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("swdsetup remove 1 --delete-files"), std::string::npos) << refused.err;
  setup({"remove", "1", "--delete-files"});
  setup({"new", "1", "Fresh", "C:\\APP\\APP.CFG"});
  drive_.write("APP/APP.CFG", "app of fresh\r\n");
  starter("/1S");
  drive_.write("APP/APP.CFG", "app of two\r\n");
  starter("/2S");
  // "Fresh" does not list WIN.INI, so this text must survive the switch; "win of one" here would
  // mean that the removed configuration's copy had come back.
  drive_.write("WINDOWS/WIN.INI", "the user's own\r\n");
  starter("/1P");
  EXPECT_EQ(file("WINDOWS/WIN.INI"), "the user's own\r\n");
  EXPECT_EQ(file("APP/APP.CFG"), "app of fresh\r\n");
  const testkit::Outcome shown = run(SWDSETUP_PATH, {"show", "1"});
  EXPECT_NE(shown.out.find("Configuration 1: \"Fresh\" (current)\npassword: no\n"), std::string::npos) << shown.out;
}

TEST_F(SetupSwitch, ASettingsFileThatCannotBeWrittenEndsWithStatusOne) {
  setup({"new", "1", "One", "C:\\WINDOWS\\WIN.INI"});
  testkit::give_to_unprivileged(drive_.root());
  // Mode 0444 keeps the file readable and blocks only the writing. The child has to run
  // unprivileged, because root is not held back by mode bits.
  ASSERT_EQ(::chmod((drive_.root() / "SWAPDESK/KTOSWD.INI").c_str(), 0444), 0);
  const testkit::Outcome o = run(SWDSETUP_PATH, {"set", "1", "rebootto", "1"}, true);
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("C:\\SWAPDESK\\KTOSWD.INI could not be read or written"), std::string::npos) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(file("SWAPDESK/KTOSWD.INI").find("REBOOTTO1"), std::string::npos);
}

}  // namespace
