// Two configurations made with swdsetup alone (a global include entry and
// compression among their settings), switched by the real DSWSTRT, every file
// found where it belongs; remove then new starts afresh; and a settings file
// that cannot be written ends swdsetup with status 1.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "switch_drive.h"
#include "program_runner.h"

namespace {

using hardening::put;
using hardening::slurp;

class SetupSwitch : public ::testing::Test {
 protected:
  SetupSwitch() : root_(hardening::temp_folder("setup-switch-")) {
    put(root_ / "WINDOWS/WIN.INI", "win of one\r\n");
    put(root_ / "APP/APP.CFG", "app of one\r\n");
    std::filesystem::create_directories(root_ / "SWAPDESK");
  }
  ~SetupSwitch() override { std::filesystem::remove_all(root_); }

  hardening::Outcome run(const std::string& program, const std::vector<std::string>& args,
                         bool unprivileged = false, const std::string& input = "") {
    const std::vector<std::string> env{"SWD_DRIVE_C=" + root_.string(), "SWDWINPATH=C:\\WINDOWS",
                                       "SWDPATH=C:\\SWAPDESK", "PATH=/usr/bin:/bin"};
    return hardening::run(program, args, env, {.cwd = root_, .unprivileged = unprivileged}, input);
  }
  int setup(const std::vector<std::string>& args, const std::string& input = "") {
    const hardening::Outcome o = run(SWDSETUP_PATH, args, false, input);
    EXPECT_EQ(o.status, 0) << args[0] << ": " << o.err;
    return o.status;
  }
  void starter(const std::string& command) {
    const hardening::Outcome o = run(DSWSTRT_PATH, {command});
    ASSERT_EQ(o.status, 0) << command << ": " << o.err;
  }
  std::string file(const std::string& relative) { return slurp(root_ / relative).value_or("(missing)"); }

  std::filesystem::path root_;
};

TEST_F(SetupSwitch, ConfigurationsMadeBySwdsetupSwitchAndRemoveThenNewStartsAfresh) {
  setup({"new", "1", "One", "C:\\WINDOWS\\WIN.INI"});
  setup({"new", "2", "Two", "C:\\WINDOWS\\WIN.INI"});
  setup({"include", "--global", "C:\\APP\\APP.CFG"});
  setup({"set", "--global", "compress", "on"});
  setup({"password", "1"}, "secret\n");
  starter("/1S");
  put(root_ / "WINDOWS/WIN.INI", "win of two\r\n");
  put(root_ / "APP/APP.CFG", "app of two\r\n");
  starter("/2S");
  EXPECT_TRUE(std::filesystem::exists(root_ / "SWAPDESK/SWD2/SWD2.ZIP"));

  starter("/1P");
  EXPECT_EQ(file("WINDOWS/WIN.INI"), "win of one\r\n");
  EXPECT_EQ(file("APP/APP.CFG"), "app of one\r\n");
  EXPECT_TRUE(std::filesystem::exists(root_ / "SWAPDESK/SWD1/SWD1.ZIP"));
  starter("/2P");
  EXPECT_EQ(file("WINDOWS/WIN.INI"), "win of two\r\n");
  EXPECT_EQ(file("APP/APP.CFG"), "app of two\r\n");

  // Configuration 1 again, from nothing: its old WIN.INI and password never
  // come back.
  setup({"remove", "1"});
  const hardening::Outcome refused = run(SWDSETUP_PATH, {"new", "1", "Fresh", "C:\\APP\\APP.CFG"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("swdsetup remove 1 --delete-files"), std::string::npos) << refused.err;
  setup({"remove", "1", "--delete-files"});
  setup({"new", "1", "Fresh", "C:\\APP\\APP.CFG"});
  put(root_ / "APP/APP.CFG", "app of fresh\r\n");
  starter("/1S");
  put(root_ / "APP/APP.CFG", "app of two\r\n");
  starter("/2S");
  put(root_ / "WINDOWS/WIN.INI", "the user's own\r\n");
  starter("/1P");
  EXPECT_EQ(file("WINDOWS/WIN.INI"), "the user's own\r\n");
  EXPECT_EQ(file("APP/APP.CFG"), "app of fresh\r\n");
  const hardening::Outcome shown = run(SWDSETUP_PATH, {"show", "1"});
  EXPECT_NE(shown.out.find("Configuration 1: \"Fresh\" (current)\npassword: no\n"), std::string::npos) << shown.out;
}

TEST_F(SetupSwitch, ASettingsFileThatCannotBeWrittenEndsWithStatusOne) {
  setup({"new", "1", "One", "C:\\WINDOWS\\WIN.INI"});
  hardening::give_to_unprivileged(root_);
  ASSERT_EQ(::chmod((root_ / "SWAPDESK/KTOSWD.INI").c_str(), 0444), 0);
  const hardening::Outcome o = run(SWDSETUP_PATH, {"set", "1", "rebootto", "1"}, true);
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("C:\\SWAPDESK\\KTOSWD.INI could not be read or written"), std::string::npos) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(file("SWAPDESK/KTOSWD.INI").find("REBOOTTO1"), std::string::npos);
}

}  // namespace
