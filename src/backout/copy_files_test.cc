/*
 * Drives the plain binary copy on real files in a temporary folder that stands for drive C:, and
 * checks the returned code, the text on standard error and the bytes left on disk. A test lays out
 * its files, opens a Session whose input text answers the question a failure raises, and calls the
 * copy directly, without the program's start-up. The parameterised suite at the end runs one body
 * over failures that come after the source was opened.
 */
#include "backout/copy_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backout/backout_testing.h"
#include "dos/file.h"

namespace backout {
namespace {

using ::testing::HasSubstr;
using testing::Session;
using testkit::TempDrive;

TEST(BackoutCopyFiles, CopiesEveryByteOverTheTarget) {
  TempDrive drive;
  // Through the copy core's 30000-byte buffer this length makes two full blocks and a last one of
  // 10001, so a lost tail or a wrong last length shows.
  std::string bytes(70001, '\0');
  // 7 and 256 share no factor, so each run of 256 bytes holds every byte value once, line ends and
  // zero included. A block of 30000 is 117 such runs and 48 bytes, so the second block starts with
  // 80 instead of 0 and swapped blocks would differ.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 256);
  drive.write("WINDOWS/WIN.X01", bytes);
  drive.write("WINDOWS/WIN.INI", "changed by Tweakpad");
  Session session(drive, "");

  EXPECT_EQ(ktomod1_copy_files(session.rt(), "C:\\WINDOWS\\WIN.X01", "C:\\WINDOWS\\WIN.INI"), 0);

  EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), bytes);
  EXPECT_EQ(drive.read("WINDOWS/WIN.X01"), bytes);
  EXPECT_EQ(session.err(), "");
}

TEST(BackoutCopyFiles, CopiesProgramManagerSettingsWithTheirGroupLines) {
  TempDrive drive;
  // Group1 and groups both start with the five letters that is_group_line looks for in any case,
  // so the filtering kind of copy would drop both lines. The section line starts with a bracket
  // and would stay.
  const std::string progman = "[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\ngroups=x\r\n";
  drive.write("WINDOWS/PROGMAN.X02", progman);
  Session session(drive, "");

  EXPECT_EQ(ktomod1_copy_files(session.rt(), "C:\\WINDOWS\\PROGMAN.X02", "C:\\WINDOWS\\PROGMAN.INI"), 0);

  EXPECT_EQ(drive.read("WINDOWS/PROGMAN.INI"), progman);
}

TEST(BackoutCopyFiles, MissingSourceIsReportedAndLeavesTheTarget) {
  TempDrive drive;
  drive.write("WINDOWS/WIN.INI", "current");
  // The answer Yes lets the copy return its code instead of ending the program.
  Session session(drive, "y\n");

  EXPECT_EQ(ktomod1_copy_files(session.rt(), "C:\\WINDOWS\\WIN.X01", "C:\\WINDOWS\\WIN.INI"), 53);

  EXPECT_THAT(session.err(), HasSubstr("[File Error]"));
  EXPECT_THAT(session.err(), HasSubstr("Unable to access file: C:\\WINDOWS\\WIN.X01\nFile not found\n"
                                       "Do you wish to continue?"));
  // copy_file returns as soon as the source fails to open, before it makes a temporary file or
  // looks at the target.
  EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), "current");
}

TEST(BackoutCopyFiles, NoToTheFileErrorEndsTheProgram) {
  TempDrive drive;
  Session session(drive, "n\n");
  // ProgramEnd has to pass through the ignore_errors call around the copy; if it were turned into
  // a code, the call would return and reach FAIL.
  try {
    ktomod1_copy_files(session.rt(), "C:\\WINDOWS\\WIN.X01", "C:\\WINDOWS\\WIN.INI");
    FAIL() << "the copy returned after No";
  } catch (const common::ProgramEnd& end) {
    EXPECT_EQ(end.status, 1);
  }
  EXPECT_FALSE(drive.read("WINDOWS/WIN.INI").has_value());
}

// Failures met after the source was opened: each is reported with its path and
// leaves the old target, and nothing else, in the folder.
struct FailureCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* what;
  // Runs after the files and the session exist and just before the copy, so it can change either
  // the host file or the session's file system.
  std::function<void(const TempDrive&, Session&)> prepare;
  int code;
  // Holds the path as well as the message: the target's path for a refused write, the source's for
  // a failed read.
  const char* report;
};

class BackoutCopyFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(BackoutCopyFailure, LeavesTheTargetAsItWas) {
  TempDrive drive;
  // Longer than kSystemCopyStep by 70001 bytes, so a first read of that size still leaves
  // something for the second read, on which the midway failure depends.
  drive.write("WINDOWS/WIN.X01", std::string(dos::kSystemCopyStep + 70001, 'b'));
  drive.write("WINDOWS/WIN.INI", "current");
  Session session(drive, "y\n");
  GetParam().prepare(drive, session);

  EXPECT_EQ(ktomod1_copy_files(session.rt(), "C:\\WINDOWS\\WIN.X01", "C:\\WINDOWS\\WIN.INI"),
            GetParam().code);

  EXPECT_THAT(session.err(), HasSubstr(GetParam().report));
  EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), "current");
  // The copy builds its temporary file beside the target, so listing the folder shows whether a
  // failure left one behind.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(drive.host("WINDOWS")))
    names.push_back(entry.path().filename().string());
  // The directory iterator gives its entries in no fixed order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"WIN.INI", "WIN.X01"}));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, BackoutCopyFailure,
    ::testing::Values(
        FailureCase{"ReadOnlyTarget",
                    [](const TempDrive& drive, Session&) {
                      chmod(drive.host("WINDOWS/WIN.INI").c_str(), 0444);
                    },
                    70, "Unable to access file: C:\\WINDOWS\\WIN.INI\nPermission denied\n"},
        FailureCase{"ReadFailsMidway",
                    [](const TempDrive&, Session& session) {
                      int reads = 0;
                      // The hook owns its counter, and the order of the condition makes it count
                      // reads alone. The first read passes and each later one fails with 57; a
                      // single fault would not do, because copy_binary tries the rest again
                      // through its buffer.
                      session.fs().set_fault_hook([reads](dos::Op op, const std::string&) mutable {
                        return op == dos::Op::Read && ++reads >= 2 ? std::optional<int>(57)
                                                                   : std::nullopt;
                      });
                    },
                    57, "Unable to access file: C:\\WINDOWS\\WIN.X01\nDevice I/O error\n"}),
    [](const ::testing::TestParamInfo<FailureCase>& tested) { return std::string(tested.param.what); });

}  // namespace
}  // namespace backout
