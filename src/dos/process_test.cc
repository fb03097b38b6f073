/*
 * Checks the search for programs, the start of real children and the text helpers for command
 * tails. The fixture builds a C: drive in a temporary folder, and in_work gives a file system
 * whose current directory is C:\WORK. Tests that start a child use TestChild, which writes its
 * arguments to ARGS.OUT in its working directory; reading that file back shows both what the child
 * was given and where it ran.
 */
#include "dos/process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/child.h"
#include "testing/temp_drive.h"
#include "testing/thrown_code.h"

namespace fs = std::filesystem;

namespace dos {
namespace {

// The test child is built beside this test as TestChild.
constexpr const char* kChild = "TestChild";

// Cuts the text after each NUL, so an empty argument would still count as one. A missing file
// gives the same empty list as a child without arguments; a test that expects none must also check
// that the file exists.
std::vector<std::string> recorded_args(const fs::path& folder) {
  const std::string text = testkit::read_file(folder / "ARGS.OUT").value_or("");
  std::vector<std::string> args;
  for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
    args.push_back(text.substr(start, end - start));
  return args;
}

// The execute permission is what makes the file count as a program; the search tests never run it.
fs::path write_program(const testkit::TempDrive& dir, const std::string& relative) {
  const fs::path host = dir.write(relative, "#!/bin/sh\n");
  fs::permissions(host, fs::perms::owner_all);
  return host;
}

class ProcessTest : public ::testing::Test {
 protected:
  ProcessTest() {
    dir.make_dir("c/WORK");
    env.set("SWD_DRIVE_C", (dir.root() / "c").string());
  }
  FileSystem in_work() const { return FileSystem(env, dir.root() / "c" / "WORK"); }

  testkit::TempDrive dir;
  MapEnvironment env;
};

TEST_F(ProcessTest, ParseSplitsAtBlankRunsAndFindsTheProgram) {
  // Lower case on the host, while the command line below asks for PKZIP.EXE: the match must ignore
  // case and give back the host's spelling.
  const fs::path local = write_program(dir, "c/WORK/pkzip.exe");
  const fs::path tools = write_program(dir, "c/TOOLS/PKUNZIP.EXE");
  write_program(dir, "c/WORK/printf");  // found before the host's printf
  // Written without execute permission, so that the search passes over it and ends in 53 below.
  dir.write("c/WORK/NOTEXEC.EXE");
  FileSystem fsys = in_work();

  Command command = parse_command(fsys, "  PKZIP.EXE   C:\\SWD\\SWD3.ZIP\tC:\\SWD\\SWD3\\*.*  ");
  EXPECT_EQ(command.program, local);
  EXPECT_EQ(command.args, (std::vector<std::string>{"C:\\SWD\\SWD3.ZIP", "C:\\SWD\\SWD3\\*.*"}));
  EXPECT_EQ(command.host_cwd, dir.root() / "c" / "WORK");

  struct Case {
    const char* line;
    fs::path program;
  };
  const Case cases[] = {
      {"c:\\tools\\pkunzip.exe -o X.ZIP", tools},
      {"..\\TOOLS\\PKUNZIP.EXE", tools},
      {"PRINTF x", dir.root() / "c" / "WORK" / "printf"},
      {"testchild", executable_dir() / kChild},
      {"SH -c true", fs::path()},  // from the host PATH: checked by name below
  };
  for (const auto& t : cases) {
    const Command found = parse_command(fsys, t.line);
    if (t.program.empty())
      EXPECT_EQ(found.program.filename(), "sh") << t.line;
    else
      EXPECT_EQ(found.program, t.program) << t.line;
  }

  // A line without words is error 5, raised before any search; the others are 53. C:\TOOLS exists
  // but is a folder, so it fails too.
  const std::pair<const char*, int> failures[] = {
      {"", 5}, {"   ", 5}, {"NOWHERE.EXE", 53}, {"NOTEXEC.EXE", 53}, {"C:\\TOOLS\\NONE.EXE", 53},
      {"Q:\\PKZIP.EXE", 53}, {"C:\\TOOLS", 53},
  };
  for (const auto& [line, code] : failures) EXPECT_EQ(testkit::thrown_code([&] { parse_command(fsys, line); }), code) << line;
}

TEST_F(ProcessTest, ChildGetsEachWordUnchangedWithoutAShell) {
  const FileSystem fsys = in_work();
  HostCommandRunner runner;
  // Holds no blank, so it must arrive as one argument. A shell would create PWNED or OUT from it,
  // which the checks at the end rule out.
  const std::string tricky = "a&b;c$(touch${IFS}PWNED)`id`'q\"|>OUT<*.*";
  const int status = run_command(fsys, runner, std::string("TESTCHILD ") + tricky + "  caf\x82  C:\\WIN\\*.*");
  EXPECT_EQ(status, 0);
  const fs::path work = dir.root() / "c" / "WORK";
  // Byte 82 hex is e acute in code page 850 and reaches the child as UTF-8.
  EXPECT_EQ(recorded_args(work), (std::vector<std::string>{tricky, "café", "C:\\WIN\\*.*"}));
  EXPECT_FALSE(fs::exists(work / "PWNED"));
  EXPECT_FALSE(fs::exists(work / "OUT"));
}

TEST_F(ProcessTest, ExitStatusAndSignal) {
  const FileSystem fsys = in_work();
  HostCommandRunner runner;
  EXPECT_EQ(run_command(fsys, runner, "TestChild exit 3"), 3);
  EXPECT_EQ(run_command(fsys, runner, "TestChild kill"), 128 + SIGTERM);
}

TEST_F(ProcessTest, ChildRunsInTheCurrentDirectoryOfTheCurrentDrive) {
  dir.make_dir("c/OTHER");
  dir.make_dir("d");
  env.set("SWD_DRIVE_D", (dir.root() / "d").string());
  FileSystem fsys = in_work();
  HostCommandRunner runner;
  fsys.change_dir("C:\\OTHER");
  // Sets the directory of D: but leaves C: the current drive, so the first child runs in C:\OTHER;
  // only change_drive moves the second one to D:.
  fsys.change_dir("D:\\");
  run_command(fsys, runner, "TESTCHILD first");
  EXPECT_EQ(recorded_args(dir.root() / "c" / "OTHER"), std::vector<std::string>{"first"});
  fsys.change_drive('D');
  run_command(fsys, runner, "TESTCHILD second");
  EXPECT_EQ(recorded_args(dir.root() / "d"), std::vector<std::string>{"second"});
}

TEST_F(ProcessTest, ProgramThatCannotStartIs53) {
  // Executable by its permissions but neither a binary nor a script, so the failure comes from the
  // spawn and not from the search, which is skipped here.
  const fs::path bad = dir.write("c/WORK/BAD.EXE", "not a program");
  fs::permissions(bad, fs::perms::owner_all);
  HostCommandRunner runner;
  EXPECT_EQ(testkit::thrown_code([&] { runner.run(Command{bad, {}, dir.root()}); }), 53);
}

TEST_F(ProcessTest, ExecReplacesTheProcess) {
  EXPECT_EQ(exec_program(dir.root() / "NONE.COM"), 53);
  const fs::path work = dir.root() / "c" / "WORK";
  // Runs in a forked child because success replaces the whole process. Status 99 is reached only
  // when chdir or the exec failed, so 0 shows that TestChild took over.
  testkit::Child child = testkit::Child::fork([&] {
    if (::chdir(work.c_str()) == 0) exec_program(executable_dir() / kChild);
    return 99;
  });
  EXPECT_EQ(child.wait().status, 0);
  // An empty list alone could mean that nothing ran; the file's existence proves that the program
  // started without arguments.
  EXPECT_TRUE(recorded_args(work).empty());
  EXPECT_TRUE(fs::exists(work / "ARGS.OUT"));
}

TEST(CommandTail, ArgumentsJoinedWithBlanksInCodePage850) {
  EXPECT_EQ(command_tail({}), "");
  EXPECT_EQ(command_tail({"/12S"}), "/12S");
  EXPECT_EQ(command_tail({"/1", "2", "\xc3\xa9"}), "/1 2 \x82");
}

TEST(CommandText, LeadingBlanksGoAndOnlyAToZAreUpperCased) {
  EXPECT_EQ(command_text("   /12s "), "/12S ");
  EXPECT_EQ(command_text(""), "");
  EXPECT_EQ(command_text("   "), "");
  EXPECT_EQ(command_text("/5\x82p"), "/5\x82P");  // e acute stays
}

}  // namespace
}  // namespace dos
