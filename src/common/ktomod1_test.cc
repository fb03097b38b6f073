/*
 * Pins down the wording of the two error messages and drives the traps, the file-error report and
 * the program end through scripted key presses on a temporary drive. Keys are queued with type()
 * before the call that shows a dialog, and pending() at zero afterwards shows that the dialogs
 * took them. The end of a program is an exception here, so expect_end catches ProgramEnd and hands
 * it back for its status and exec to be checked. Each test builds its own drive and run, so
 * failures counted in one do not change the exit status in another.
 */
#include "common/ktomod1.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <ostream>
#include <string>

#include "testing/program_run.h"
#include "testing/temp_drive.h"
#include "dos/error.h"

namespace common {
namespace {

struct MessageCase {
  // Becomes the last part of the test's name, so it must be unique among the cases and hold only
  // letters, digits and underscores.
  const char* name;
  int code;
  std::int32_t line;
  const char* procedure;
  // The whole expected text, with the version number written out: a change of kVersion has to be
  // made in these strings too.
  const char* message;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure
// instead of the raw bytes of the struct.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class CommonErrMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(CommonErrMessage, IsBuiltWordForWord) {
  const MessageCase& c = GetParam();
  EXPECT_EQ(common_err_message(c.code, c.line, c.procedure), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, CommonErrMessage,
    testing::Values(
        MessageCase{"Code76", 76, 12, "ktomod1_process_selection",
                    "An unknown error has occurred.  Error code = 76, error message = Path not found."
                    "  Error occurred in KTOMOD1_PROCESS_SELECTION at line 12."
                    "  Please contact KTO Enterprises and report this error message."
                    "  Do you wish to ABORT 'DSW START 7.2',  RETRY the program statement that failed,"
                    " or IGNORE the error and continue?"},
        MessageCase{"Code1", 1, 3, "bc_Form_Load",
                    "An unknown error has occurred.  Error code = 1, error message = Unprintable error."
                    "  Error occurred in BC_FORM_LOAD at line 3."
                    "  Please contact KTO Enterprises and report this error message."
                    "  Do you wish to ABORT 'DSW START 7.2',  RETRY the program statement that failed,"
                    " or IGNORE the error and continue?"},
        MessageCase{"Code53", 53, 0, "main_main",
                    "An unknown error has occurred.  Error code = 53, error message = File not found."
                    "  Error occurred in MAIN_MAIN at line 0."
                    "  Please contact KTO Enterprises and report this error message."
                    "  Do you wish to ABORT 'DSW START 7.2',  RETRY the program statement that failed,"
                    " or IGNORE the error and continue?"},
        MessageCase{"NegativeCode", -5, -1, "x",
                    "An unknown error has occurred.  Error code =-5, error message = Unprintable error."
                    "  Error occurred in X at line -1."
                    "  Please contact KTO Enterprises and report this error message."
                    "  Do you wish to ABORT 'DSW START 7.2',  RETRY the program statement that failed,"
                    " or IGNORE the error and continue?"}),
    [](const testing::TestParamInfo<MessageCase>& tested) { return std::string(tested.param.name); });

TEST(FileErrorMessage, NamesThePathAndTheErrorText) {
  // Unlike the procedure name in the other message, the path is put in exactly as given.
  EXPECT_EQ(file_error_message(53, "C:\\WINDOWS\\WIN.INI"),
            "Unable to access file: C:\\WINDOWS\\WIN.INI\r\nFile not found\r\nDo you wish to continue?");
}

// Runs `body` and gives the status of the program end it must reach.
template <class Body>
ProgramEnd expect_end(Body body) {
  // Only ProgramEnd is caught; any other exception leaves the helper and fails the test by itself.
  try {
    body();
  } catch (const ProgramEnd& end) {
    return end;
  }
  // ADD_FAILURE records the failure and goes on, which a function returning a value needs. The
  // default result has status 0, but the test fails even where 0 is expected.
  ADD_FAILURE() << "the program did not end";
  return {};
}

TEST(Trap, RetryRepeatsTheStepUntilIgnoreGoesOn) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  Trap trap(run.rt(), "ktomod1_copy_files");
  // One key for each failing run: r after the first and second, i after the third, so the body
  // runs three times and step returns true.
  run.script().type("rri");
  int runs = 0;
  EXPECT_TRUE(trap.step(4, [&] {
    ++runs;
    throw dos::Error(57);
  }));
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(run.script().pending(), 0u);
  EXPECT_TRUE(run.script().last_shows("Unknown Error"));
  EXPECT_TRUE(run.script().last_shows("KTOMOD1_COPY_FILES"));

  run.script().type("r");
  runs = 0;
  EXPECT_TRUE(trap.step(5, [&] {
    // Fails on the first run only, so a single r is enough: the second run succeeds and step
    // returns true without another dialog.
    if (++runs == 1) throw dos::Error(61);
  }));
  EXPECT_EQ(runs, 2);
}

TEST(Trap, AbortEndsTheProgramWithStatusOne) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, backout_flavor());
  Trap trap(run.rt(), "bc_Command1_Click");
  // Enter takes the dialog's default button, which is Abort here.
  run.script().type("\r");
  EXPECT_EQ(expect_end([&] { trap.step(1, [] { throw dos::Error(70); }); }).status, 1);
}

TEST(Trap, OutOfMemoryEndsAfterItsMessage) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  Trap trap(run.rt(), "main_main");
  run.script().type("\r");
  // A pointer other than the default, so that the check for 0 below proves the dialog reset it.
  run.ui().set_mouse_pointer(11);
  EXPECT_EQ(expect_end([&] { trap.step(1, [] { throw std::bad_alloc(); }); }).status, 1);
  EXPECT_EQ(run.ui().mouse_pointer(), 0);
  EXPECT_EQ(run.script().pending(), 0u);
}

TEST(Trap, ProgramEndAndOtherExceptionsPassThrough) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  Trap trap(run.rt(), "main_main");
  // Status 3 comes back unchanged because current_error_code rethrows what it does not know: no
  // dialog is shown and no failure is counted.
  EXPECT_EQ(expect_end([&] { trap.step(1, [] { throw ProgramEnd{3, std::nullopt}; }); }).status, 3);
  EXPECT_THROW(trap.step(1, [] { throw forms::ScriptExhausted(); }), forms::ScriptExhausted);
  EXPECT_EQ(ignore_errors([] { throw dos::Error(76); }), 76);
  EXPECT_EQ(ignore_errors([] {}), 0);
}

TEST(FileError, StarterPassesOverFileNotFoundOnly) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  ktomod1_file_error(run.rt(), 53, "C:\\A.INI");  // no answer queued: no message may show
  run.script().type("y");
  ktomod1_file_error(run.rt(), 70, "C:\\A.INI");
  EXPECT_EQ(run.script().pending(), 0u);
}

TEST(FileError, BackoutShowsFileNotFoundAndNoEndsTheProgram) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, backout_flavor());
  run.script().type("y");
  ktomod1_file_error(run.rt(), 53, "C:\\A.INI");
  EXPECT_EQ(run.script().pending(), 0u);
  EXPECT_TRUE(run.script().last_shows("File Error"));
  EXPECT_TRUE(run.script().last_shows("Unable to access file: C:\\A.INI"));
  run.script().type("n");
  EXPECT_EQ(expect_end([&] { ktomod1_file_error(run.rt(), 53, "C:\\A.INI"); }).status, 1);
}

TEST(EndProgram, EndsWithNoFormLoadedAndPassesOverUnloadErrors) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  const ProgramEnd plain = expect_end([&] { ktomod1_end_program(run.rt()); });
  EXPECT_EQ(plain.status, 0);
  EXPECT_FALSE(plain.exec);

  int unloads = 0;
  // close_down drops the error code of the unload, so the requested status stands.
  run.rt().unload_forms = [&] {
    ++unloads;
    throw dos::Error(5);
  };
  EXPECT_EQ(expect_end([&] { ktomod1_end_program(run.rt(), 1); }).status, 1);
  EXPECT_EQ(unloads, 1);
}

TEST(EndProgram, TheRunsClosingWorkComesFirstAndOnce) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  std::string steps;
  // Without this flag close_down skips flush_drives, and no "flush " would be recorded.
  run.rt().flush_at_end = true;
  run.fs().set_fault_hook([&](dos::Op op, const std::string&) -> std::optional<int> {
    if (op == dos::Op::Flush) steps += "flush ";
    return std::nullopt;
  });
  run.rt().unload_forms = [&] { steps += "unload "; };
  run.rt().before_end = [&] { steps += "work "; };
  EXPECT_EQ(expect_end([&] { ktomod1_end_program(run.rt()); }).status, 0);
  EXPECT_EQ(steps, "work unload flush ");
  // close_down empties before_end before it runs the work, which is what keeps the work from
  // running twice.
  EXPECT_FALSE(run.rt().before_end);

  // Work that ends the program itself (a failure answered No) ends it there,
  // with its status, and is not run again.
  steps.clear();
  int runs = 0;
  // The nested end finds before_end already empty, so it does not recurse: it unloads, flushes and
  // throws status 1. That exception passes through ignore_errors and abandons the outer
  // close_down, so there is one unload and one flush, and hand_over never reaches its own throw.
  run.rt().before_end = [&] {
    ++runs;
    ktomod1_end_program(run.rt(), 1);
  };
  EXPECT_EQ(expect_end([&] { hand_over(run.rt(), "/bin/true"); }).status, 1);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(steps, "unload flush ");
}

TEST(EndProgram, HandOverCarriesTheProgram) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  int unloads = 0;
  run.rt().unload_forms = [&] { ++unloads; };
  // No failure was counted in this run, so the status stays 0 beside the program to start.
  const ProgramEnd end = expect_end([&] { hand_over(run.rt(), "/bin/true"); });
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.exec, std::filesystem::path("/bin/true"));
  EXPECT_EQ(unloads, 1);
}

}  // namespace
}  // namespace common
