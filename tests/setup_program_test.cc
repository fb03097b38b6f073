// Configurations made with swdsetup alone and then switched by the starter, both
// run as programs without a terminal on a fresh copy of the demo drive: what
// swdsetup writes (the active entry, the include list, the stored password) is
// what the starter reads.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "demo_support.h"

namespace {

const char kWinIni[] = "C:\\WINDOWS\\WIN.INI";

std::string current(const demo::DriveCopy& drive) {
  return demo::ini_value(drive.host("C:\\SWAPDESK\\KTOSWD.INI"), "Swapdesk_Setup", "SWD_CURRENT")
      .value_or("(none)");
}

TEST(SetupThenSwitch, AConfigurationMadeBySwdsetupIsSavedAndRestoredBehindItsPassword) {
  demo::DriveCopy drive;
  testkit::Outcome run = demo::run_program(
      drive, "swdsetup", {"new", "20", "Made by swdsetup", "C:\\WINDOWS\\WIN.INI", "C:\\WINDOWS\\SYSTEM.INI"}, "");
  ASSERT_EQ(run.status, 0) << run.err;
  run = demo::run_program(drive, "swdsetup", {"password", "20"}, "open20\n");
  ASSERT_EQ(run.status, 0) << run.err;
  run = demo::run_program(drive, "swdsetup", {"check"}, "");
  EXPECT_EQ(run.status, 0) << run.out;

  // Save the Windows files as they are into configuration 20, then change them.
  run = demo::run_program(drive, "DSWSTRT", {"/20S"}, "");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(current(drive), "20");
  const std::string win_ini_20 = testkit::read_file(drive.host(kWinIni)).value_or("") + "; changed while 20 was in place\r\n";
  std::ofstream(drive.host(kWinIni), std::ios::binary) << win_ini_20;

  // Away to configuration 1 (which saves 20 with the change) ...
  run = demo::run_program(drive, "DSWSTRT", {"/1P"}, "");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(current(drive), "1");
  ASSERT_NE(testkit::read_file(drive.host(kWinIni)), win_ini_20);

  // ... and back behind the password: a wrong try first, then the right one typed
  // in small letters.
  run = demo::run_program(drive, "DSWSTRT", {"/20"}, "wrong\nopen20\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Invalid password entered.  You get two more trys."), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("OPEN20"), std::string::npos);
  EXPECT_EQ(run.err.find("open20"), std::string::npos);
  EXPECT_EQ(current(drive), "20");
  EXPECT_EQ(testkit::read_file(drive.host(kWinIni)), win_ini_20);
}

// A character with no code page 850 form (or a byte that is not UTF-8), in an
// argument or a typed password, is refused with nothing written: made "?", it
// would be a wildcard in a pattern and a password that "?" opens.
TEST(SetupThenSwitch, TextsWithoutADosFormAreRefusedAndNothingIsWritten) {
  demo::DriveCopy drive;
  const std::string settings = testkit::read_file(drive.host("C:\\SWAPDESK\\KTOSWD.INI")).value_or("");
  const std::string list = testkit::read_file(drive.host("C:\\SWAPDESK\\INCL1.INI")).value_or("");
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string report;
  } cases[] = {
      {{"include", "1", "C:\\WINDOWS\\\u65E5.INI"}, "", "argument 3 holds a character"},
      {{"include", "1", "C:\\WINDOWS\\\xFF.INI"}, "", "argument 3 holds a character"},
      {{"describe", "1", "\u20AC office"}, "", "argument 3 holds a character"},
      {{"password", "1"}, "\u65E5\u672C\n", "it holds a character that code page 850 cannot hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const testkit::Outcome run = demo::run_program(drive, "swdsetup", c.args, c.input);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.report), std::string::npos) << run.err;
    EXPECT_EQ(testkit::read_file(drive.host("C:\\SWAPDESK\\KTOSWD.INI")), settings);
    EXPECT_EQ(testkit::read_file(drive.host("C:\\SWAPDESK\\INCL1.INI")), list);
  }
}

// A control character in a setting (an escape sequence typed into a
// description by hand) is shown as \xNN, never passed to the terminal.
TEST(SetupThenSwitch, ControlCharactersOfSettingsReachNoTerminal) {
  demo::DriveCopy drive;
  const std::string path = drive.host("C:\\SWAPDESK\\KTOSWD.INI");
  testkit::write_file(path, testkit::read_file(path).value_or("") + "SWD7_TXT=Red\x1B[31m\x1B[2Jhome\r\nActive7=-1\r\n");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"list"}, std::vector<std::string>{"show", "7"}}) {
    const testkit::Outcome run = demo::run_program(drive, "swdsetup", args, "");
    EXPECT_EQ(run.out.find('\x1B'), std::string::npos) << args[0];
    EXPECT_NE(run.out.find("Red\\x1b[31m\\x1b[2Jhome"), std::string::npos) << run.out;
  }
}

// Output that cannot be written is a failure, not a listing given.
TEST(SetupThenSwitch, OutputThatCannotBeWrittenEndsWithStatusOne) {
  demo::DriveCopy drive;
  for (const char* command : {"list", "show 1"}) {
    const testkit::Outcome run = testkit::run({.program = "/bin/sh",
                                               .args = {"-c", "exec \"$0\" " + std::string(command) + " >/dev/full",
                                                        (testkit::bin_dir() / "swdsetup").string()},
                                               .env = demo::demo_environment(drive),
                                               .cwd = drive.root()});
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_NE(run.err.find("swdsetup: standard output could not be written"), std::string::npos) << run.err;
  }
}

TEST(SetupThenSwitch, TheStarterRefusesAConfigurationRemovedBySwdsetup) {
  demo::DriveCopy drive;
  ASSERT_EQ(demo::run_program(drive, "swdsetup", {"remove", "12"}, "").status, 0);
  const testkit::Outcome run = demo::run_program(drive, "DSWSTRT", {"/12P"}, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Unable to do a Restore as configuration 12 is not an Active configuration entry."),
            std::string::npos)
      << run.err;
}

}  // namespace
