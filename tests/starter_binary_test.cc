// The real DSWSTRT without a terminal: standard input from a file, standard
// output into a file, standard error into a file or onto a pseudo-terminal.
#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "starter/screens_testing.h"

namespace starter {
namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Everything the terminal shows until the last writer has closed it, without
// the CR that the terminal puts before each line break.
std::string read_terminal(int master) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// DSWSTRT with `input` as standard input; standard error on a pseudo-terminal
// when `err_on_terminal`.
Outcome run_dswstrt(const testing::Drive& drive, const std::vector<std::string>& args, const std::string& input = "",
                    bool err_on_terminal = false) {
  const std::filesystem::path in = drive.host("stdin.txt"), out = drive.host("stdout.txt"),
                              err = drive.host("stderr.txt");
  std::ofstream(in, std::ios::binary) << input;
  int master = -1, slave = -1;
  if (err_on_terminal && openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (err_on_terminal) {
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  std::vector<std::string> env_text;
  for (const char* name : {"SWD_DRIVE_C", "SWDWINPATH", "SWDPATH"}) env_text.push_back(std::string(name) + "=" + *drive.env().get(name));
  std::vector<char*> argv{const_cast<char*>(DSWSTRT_PATH)}, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  Outcome outcome;
  const bool started = posix_spawn(&pid, DSWSTRT_PATH, &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (err_on_terminal) {
    close(slave);
    if (started) outcome.err = read_terminal(master);
    close(master);
  }
  if (started) {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (WIFEXITED(wstatus)) outcome.status = WEXITSTATUS(wstatus);
  }
  if (!err_on_terminal) outcome.err = slurp(err);
  outcome.out = slurp(out);
  return outcome;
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
