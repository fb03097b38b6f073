// --help, -h, --version and -V of the five installed programs, run as programs:
// each answers on standard output with status 0 and does nothing else, with no
// environment at all or with a whole drive set up around it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "demo_support.h"
#include "testing/child.h"
#include "testing/temp_drive.h"

namespace {

namespace fs = std::filesystem;

const char* const kPrograms[] = {"DSWSTRT", "backout", "swdsetup", "PKZIP.EXE", "PKUNZIP.EXE"};

// Every entry under `root`, hidden ones too, with its type, size, modification
// time and a hash of its bytes: any write, creation or removal changes it.
std::map<std::string, std::string> tree_state(const fs::path& root) {
  std::map<std::string, std::string> state;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    lstat(e.path().c_str(), &st);
    std::string line = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                       std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    if (e.is_regular_file()) line += " " + std::to_string(std::hash<std::string>()(testkit::read_file(e.path()).value_or("")));
    state[fs::relative(e.path(), root).string()] = line;
  }
  return state;
}

testkit::Outcome run(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, const fs::path& cwd) {
  return testkit::run({.program = (testkit::bin_dir() / program).string(), .args = args, .env = env, .cwd = cwd});
}

TEST(Help, EveryProgramAnswersEachFlagOnStandardOutputAndDoesNothingElse) {
  const demo::DriveCopy drive;
  const auto before = tree_state(drive.root());
  const std::vector<std::string> environments[] = {{}, demo::demo_variables(drive)};
  for (const std::vector<std::string>& env : environments) {
    for (const std::string program : kPrograms) {
      for (const std::string flag : {"--help", "-h", "--version", "-V"}) {
        SCOPED_TRACE(program + " " + flag + (env.empty() ? " (no environment)" : " (demo environment)"));
        const testkit::Outcome outcome = run(program, {flag}, env, drive.root());
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "");
        if (flag == "--version" || flag == "-V") {
          EXPECT_EQ(outcome.out, program + " 7.2\n");
        } else {
          EXPECT_TRUE(outcome.out.starts_with("usage: " + program + " ")) << outcome.out;
          EXPECT_NE(outcome.out.find("SWD_DRIVE_<L>"), std::string::npos) << outcome.out;
          EXPECT_NE(outcome.out.find("xit status"), std::string::npos) << outcome.out;
        }
      }
    }
  }
  EXPECT_EQ(tree_state(drive.root()), before);
}

// The starter's usage names what it reads and the command string it takes.
TEST(Help, TheStarterUsageNamesItsEnvironmentCommandStringAndStatuses) {
  const testkit::TempDrive empty;
  const std::string out = run("DSWSTRT", {"--help"}, {}, empty.root()).out;
  for (const char* text : {"SWDWINPATH", "SWDPATH", "SWDDATAPATH", "SWDUSER", "SWDPWDBASE", "SWDPWDBIAS", "/<n>S",
                           "/<n>R", "/<n>P", "/<n> ", "ACCESS DENIED", "not recorded"}) {
    EXPECT_NE(out.find(text), std::string::npos) << text << " in\n" << out;
  }
}

// Read as a command string, "--help" would be configuration 0 with the last
// letter P: a switch without the password. With a saved configuration 0 behind a
// password on the demo drive, no flag moves anything.
TEST(Help, TheStarterSwitchesNothingForAnyFlag) {
  const demo::DriveCopy drive;
  const std::vector<std::vector<std::string>> setup = {{"swdsetup", "new", "0", "Zero", "C:\\WINDOWS\\*.INI"},
                                                       {"swdsetup", "password", "0"},
                                                       {"DSWSTRT", "/0S"},
                                                       {"DSWSTRT", "/1P"}};
  for (const std::vector<std::string>& line : setup) {
    const testkit::Outcome outcome =
        demo::run_program(drive, line[0], std::vector<std::string>(line.begin() + 1, line.end()), "zero\n");
    ASSERT_EQ(outcome.status, 0) << line[1] << ": " << outcome.err;
  }
  const fs::path settings = drive.host("C:\\SWAPDESK\\KTOSWD.INI");
  const std::string settings_before = testkit::read_file(settings).value_or("");
  const std::string win_ini_before = testkit::read_file(drive.host("C:\\WINDOWS\\WIN.INI")).value_or("");
  for (const std::string flag : {"--help", "-h", "--version", "-V"}) {
    const testkit::Outcome outcome = demo::run_program(drive, "DSWSTRT", {flag}, "zero\n");
    EXPECT_EQ(outcome.status, 0) << flag;
    EXPECT_EQ(testkit::read_file(settings), settings_before) << flag;
    EXPECT_EQ(testkit::read_file(drive.host("C:\\WINDOWS\\WIN.INI")), win_ini_before) << flag;
  }
}

// swdsetup explains itself and each command without SWDWINPATH or SWDPATH.
TEST(Help, SwdsetupExplainsEachCommandWithoutAnEnvironment) {
  const testkit::TempDrive empty;
  const std::vector<std::vector<std::string>> lines = {
      {"help"}, {"list", "--help"}, {"new", "5", "--help"}, {"include", "--global", "--help"},
      {"set", "5", "sos", "--help"}, {"password", "5", "--help"}, {"remove", "5", "--help"}, {"check", "--help"}};
  for (const std::vector<std::string>& args : lines) {
    const testkit::Outcome outcome = run("swdsetup", args, {}, empty.root());
    EXPECT_EQ(outcome.status, 0) << args[0];
    EXPECT_EQ(outcome.err, "") << args[0];
    const std::string first = args[0] == "help" ? "COMMAND" : args[0];
    EXPECT_TRUE(outcome.out.starts_with("usage: swdsetup " + first)) << outcome.out;
  }
  // So is a missing or unknown command, a usage error (2) whatever the environment.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"lst"}}) {
    const testkit::Outcome outcome = run("swdsetup", args, {}, empty.root());
    EXPECT_EQ(outcome.status, 2) << outcome.err;
    EXPECT_TRUE(outcome.err.starts_with("usage: swdsetup COMMAND")) << outcome.err;
  }
  EXPECT_TRUE(fs::is_empty(empty.root()));
  // A command to run needs the environment.
  EXPECT_EQ(run("swdsetup", {"list"}, {}, empty.root()).status, 1);
}

}  // namespace
