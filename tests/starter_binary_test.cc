// The real DSWSTRT without a terminal: standard input from a file, standard
// output into a file, standard error into a file or onto a pseudo-terminal.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "starter/starter_testing.h"
#include "testing/child.h"

namespace starter {
namespace {

using testkit::Outcome;

// DSWSTRT with `input` as standard input and the drive's three variables as its
// environment; standard error on a pseudo-terminal when `err_on_terminal`.
Outcome run_dswstrt(const testing::Drive& drive, const std::vector<std::string>& args, const std::string& input = "",
                    bool err_on_terminal = false) {
  std::vector<std::string> env;
  for (const char* name : {"SWD_DRIVE_C", "SWDWINPATH", "SWDPATH"})
    env.push_back(std::string(name) + "=" + *drive.env().get(name));
  return testkit::run({.program = DSWSTRT_PATH,
                       .args = args,
                       .env = env,
                       .input = input,
                       .err_on_terminal = err_on_terminal});
}

TEST(DswstrtWithoutTerminal, NoActiveConfigurationIsSaidAndEndsWithStatus1) {
  testing::Drive drive;
  drive.setup({"Active3=0"});
  const Outcome outcome = run_dswstrt(drive, {"/S"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "DSWSTRT: no configuration is active in C:\\SWD\\KTOSWD.INI\n");
}

TEST(DswstrtWithoutTerminal, ImproperCommandIsReportedOnStandardError) {
  testing::Drive drive;
  drive.setup({"Active3=-1"});
  const Outcome outcome = run_dswstrt(drive, {"/", "100p"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "Improper command string (/ 100P) passed to DSWSTRT, processing stopped.\n");
}

// Configuration 1 "Office" (current), 3 (Reload Groups only) and 12 "Games",
// both behind the password AB; WIN.INI saved with each, as plain copies.
void prepare_switch(const testing::Drive& drive) {
  const std::string pwd = testing::scrambled("AB", 5);
  drive.setup({"Active1=-1", "SWD1_TXT=Office", "Active3=-1", "osgi3=1", "Active12=-1", "SWD12_TXT=Games",
               "pwd1=" + pwd, "pwd12=" + pwd, "SWD_CURRENT=1"});
  drive.write("SWD/INCLGLBL.INI", "[INCLUDE]\r\nNumber=1\r\nP1=C:\\WINDOWS\\WIN.INI\r\n");
  for (const char* dir : {"SWD/SWD1", "SWD/SWD12"}) std::filesystem::create_directories(drive.host(dir));
}

constexpr const char* kReloadGroupsOnly =
    "Unable to do a Restore as selected configuration is a Reload Groups only.  This configuration can only be "
    "restored from Windows (ZADADOR or VOROVAZO).\n";

TEST(DswstrtWithoutTerminal, APromptPrecedesEachWaitOnlyWhenStandardErrorIsATerminal) {
  constexpr const char* kSelection = "configuration number, p<digit> for a page, x to exit: ";
  const std::pair<const char*, bool> pieces[] = {  // the text, and whether it is a prompt
      {kSelection, true},
      {kReloadGroupsOnly, false},
      {"[O]K? ", true},
      {"Selected configuration is a Reload Groups only\n", false},
      {kSelection, true},
      {"password: ", true},
      {"Invalid password entered.  You get two more trys.\n", false},
      {"password: ", true},  // the end of input cancels
      {kSelection, true},    // and ends the screen
  };
  for (bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "standard error on a terminal" : "standard error into a file");
    testing::Drive drive;
    prepare_switch(drive);
    const Outcome outcome = run_dswstrt(drive, {}, "3\n\n12\nWRONG\n", terminal);
    std::string expected;
    for (const auto& [text, prompt] : pieces) {
      if (terminal || !prompt) expected += text;
    }
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, expected);
  }
}

// The rows of page p as the selection screen writes them.
std::string page_rows(int p) {
  std::string rows;
  for (int n = 10 * p; n < 10 * p + 10; ++n) {
    const std::string text = n == 1 ? "Office" : n == 3 ? "" : n == 12 ? "Games" : "This entry is NOT being used.";
    rows += std::to_string(n) + ". " + text + "\n";
  }
  return rows;
}

TEST(DswstrtWithoutTerminal, AScriptOfRunsDoesWhatEachLineSays) {
  testing::Drive drive;
  prepare_switch(drive);
  // Save WIN.INI into 12 with a command string: no rows, no question.
  drive.write("WINDOWS/WIN.INI", "[windows]\r\n; games\r\n");
  Outcome outcome = run_dswstrt(drive, {"/12S"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  // From the selection screen (12 current, page 1): 3 is refused with a box that
  // the empty line answers; 1 on page 0 after a wrong password and the right one.
  outcome = run_dswstrt(drive, {}, "3\n\n1\nWRONG\nAB\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, page_rows(1) + page_rows(0));
  EXPECT_EQ(outcome.err, std::string(kReloadGroupsOnly) +
                             "Selected configuration is a Reload Groups only\n"
                             "Invalid password entered.  You get two more trys.\n");
  EXPECT_EQ(drive.read("SWD/SWD12/WIN.INI"), "[windows]\r\n; games\r\n");
  // Back to 12 without the password: a command string again, with nothing to read.
  outcome = run_dswstrt(drive, {"/12P"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), "[windows]\r\n; games\r\n");
  EXPECT_NE(drive.read("SWD/KTOSWD.INI")->find("SWD_CURRENT=12\r\n"), std::string::npos);
}

}  // namespace
}  // namespace starter
