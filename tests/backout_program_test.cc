// The back-out utility as a whole, run in line mode on a temporary drive:
// standard input answers the form and the message boxes, standard error shows
// the messages.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backout/main.h"
#include "backout/backout_testing.h"
#include "dos/process.h"

namespace backout {
namespace {

using testing::Session;
using testkit::TempDrive;

// The tail of both path refusals. The blanks before the last line end matter, since the cases
// compare standard error as a whole.
const std::string kSpecify =
    "You must specify the path for Tweakpad, including drive, on the command line.\n"
    "EXAMPLE:  BACKOUT.EXE C:\\TWPD3  \n";

// One refused start. `prepare` fills the drive before the session is made, `command_line` is
// handed over as one string, and `message` is the whole of standard error. `what` becomes part of
// the test's name, so it must be unique and hold only letters, digits and underscores.
struct StartCase {
  const char* what;
  const char* command_line;
  std::function<void(const TempDrive&)> prepare;
  std::string message;
};

class BackoutStart : public ::testing::TestWithParam<StartCase> {};

// Every file on the drive, by its path, with its bytes.
std::map<std::string, std::string> files(const TempDrive& drive) {
  std::map<std::string, std::string> found;
  // Folders are left out: a created, removed or altered file shows when two results are compared,
  // a new empty folder does not.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(drive.root()))
    if (entry.is_regular_file()) found[entry.path().string()] = *testkit::read_file(entry.path());
  return found;
}

TEST_P(BackoutStart, RefusesWithItsMessageAndStatusOneWritingNothing) {
  TempDrive drive;
  GetParam().prepare(drive);
  // Taken after `prepare`, so that the case's own files count as already there, and before the
  // session exists, so that anything it writes shows in the last comparison.
  const auto before = files(drive);
  Session session(drive, "");

  EXPECT_EQ(session.run(GetParam().command_line).status, 1);
  EXPECT_EQ(session.err(), GetParam().message);
  EXPECT_EQ(session.out(), "");
  EXPECT_EQ(files(drive), before);
}

void nothing(const TempDrive&) {}

// The cases follow the start-up checks: no path, a path where no file is found, then a folder with
// a file but no usable first entry. A file only in a subfolder, or only a dotted name, does not
// make the folder valid; README.TXT alone does. The literals are split after \x81 and \xbc because
// a hex escape would swallow the C that follows. The junk settings need their length of 18 spelled
// out, as the zero byte would otherwise end the text after JUNK.
INSTANTIATE_TEST_SUITE_P(
    Refusals, BackoutStart,
    ::testing::Values(
        StartCase{"NoArgument", "", nothing, "The Tweakpad path was not specified.  " + kSpecify},
        StartCase{"OnlyBlanks", "   ", nothing, "The Tweakpad path was not specified.  " + kSpecify},
        StartCase{"MissingFolder", " c:\\nothere", nothing,
                  "The specified Tweakpad path, C:\\NOTHERE\\, is not valid.  " + kSpecify},
        // Only a to z are upper-cased: the cp850 u-umlaut (0x81) stays as it is.
        StartCase{"UpperCasesOnlyAToZ", "c:\\br\x81" "ck", nothing,
                  "The specified Tweakpad path, C:\\BR\xc3\xbc" "CK\\, is not valid.  " + kSpecify},
        StartCase{"OnlyASubfolder", "C:\\TWPD3",
                  [](const TempDrive& d) { d.write("TWPD3/SUB/TWPD.INI", "[CHG]\r\n"); },
                  "The specified Tweakpad path, C:\\TWPD3\\, is not valid.  " + kSpecify},
        StartCase{"OnlyAHiddenFile", "C:\\TWPD3",
                  [](const TempDrive& d) { d.write("TWPD3/.TWPD.INI", "[CHG]\r\n"); },
                  "The specified Tweakpad path, C:\\TWPD3\\, is not valid.  " + kSpecify},
        StartCase{"NoSettingsFile", "C:\\TWPD3",
                  [](const TempDrive& d) { d.write("TWPD3/README.TXT", "Tweakpad"); },
                  "There are no backout files available.  Unable to backout 'Tweakpad' changes.\n"},
        // Settings that do not read as such are left as they are.
        StartCase{"UnreadableSettingsFile", "C:\\TWPD3",
                  [](const TempDrive& d) { d.write("TWPD3/TWPD.INI", std::string("JUNK\0\1 LF\n CR\r end", 18)); },
                  "There are no backout files available.  Unable to backout 'Tweakpad' changes.\n"},
        StartCase{"FirstEntryMissing", "C:\\TWPD3",
                  [](const TempDrive& d) {
                    // The count says two, but the list is read from backout0 on. That entry is
                    // missing, so backout1 is not reached and the list is empty.
                    d.write_lines("TWPD3/TWPD.INI", {"[CHG]", "BACKOUTNUM=2", "backout1=C:\\WIN.X01"});
                  },
                  "There are no backout files available.  Unable to backout 'Tweakpad' changes.\n"}),
    [](const ::testing::TestParamInfo<StartCase>& tested) { return std::string(tested.param.what); });

// A Tweakpad folder C:\TWPD3 whose TWPD.INI holds the given lines.
class BackoutRun : public ::testing::Test {
 protected:
  // To be called before the session runs; a second call replaces the whole file.
  void tweakpad(const std::vector<std::string>& lines) {
    drive_.write_lines("TWPD3/TWPD.INI", lines);
  }
  TempDrive drive_;
};

// BackoutRun already derives from ::testing::Test, so the parameter comes through
// WithParamInterface rather than TestWithParam, which would bring in a second Test base. Each
// string of the parameter is one program argument.
class BackoutPath : public BackoutRun, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(BackoutPath, NamesTheSameFolder) {
  tweakpad({"[CHG]", "BACKOUTNUM=1", "backout0=C:\\WIN.X01"});
  // With no input at all the list is still written and the run ends with status 0, since no
  // restore was asked for.
  Session session(drive_, "");

  EXPECT_EQ(session.run(dos::command_tail(GetParam())).status, 0);

  EXPECT_EQ(session.backout().tweakpad_path, "C:\\TWPD3\\");
  EXPECT_EQ(session.backout().settings_path, "C:\\TWPD3\\TWPD.INI");
  EXPECT_EQ(session.out(), "C:\\WIN.X01\n");
  EXPECT_EQ(session.err(), "");
}

// Named by the arguments, joined by "_", with ":" left out and "\\" as "_".
std::string arguments_name(const ::testing::TestParamInfo<std::vector<std::string>>& tested) {
  std::string name;
  for (std::size_t i = 0; i < tested.param.size(); ++i) {
    if (i > 0) name += '_';
    for (const char c : tested.param[i]) {
      // Test names take only letters, digits and underscores. {"c:\twpd3"} becomes c_twpd3,
      // {"C:\TWPD3\"} becomes C_TWPD3_ and {"", "c:\Twpd3"} becomes _c_Twpd3, so the three stay
      // distinct.
      if (c != ':') name += c == '\\' ? '_' : c;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Arguments, BackoutPath,
                         ::testing::Values(std::vector<std::string>{"c:\\twpd3"},
                                           std::vector<std::string>{"C:\\TWPD3\\"},
                                           std::vector<std::string>{"", "c:\\Twpd3"}),
                         arguments_name);

TEST_F(BackoutRun, JoinsArgumentsWithSingleBlanks) {
  drive_.write_lines("MY TWPD/TWPD.INI", {"[CHG]", "BACKOUTNUM=1", "backout0=C:\\WIN.X01"});
  Session session(drive_, "");

  // The two arguments make the one path c:\my twpd, so a folder with a blank in its name can be
  // given without quotes.
  EXPECT_EQ(session.run(dos::command_tail({"c:\\my", "twpd"})).status, 0);
  EXPECT_EQ(session.backout().settings_path, "C:\\MY TWPD\\TWPD.INI");
  EXPECT_EQ(session.out(), "C:\\WIN.X01\n");
}

// `what` becomes part of the test's name, under the same limits as in StartCase.
struct ListCase {
  const char* what;
  std::vector<std::string> lines;  // of TWPD.INI
  std::string out;                 // the list lines written
};

class BackoutList : public ::testing::TestWithParam<ListCase> {};

TEST_P(BackoutList, WritesTheListLinesInDisplayedOrder) {
  TempDrive drive;
  drive.write_lines("TWPD3/TWPD.INI", GetParam().lines);
  // The x leaves the form without a restore, so standard output holds the list and nothing more.
  Session session(drive, "x\n");

  EXPECT_EQ(session.run("C:\\TWPD3").status, 0);
  EXPECT_EQ(session.out(), GetParam().out);
  EXPECT_EQ(session.err(), "");
}

// In the first case a plain byte comparison would put B: before a:, as capitals have the lower
// codes; ignoring case turns them round. In the second, backout1 is missing, so reading stops
// there and backout2 is not listed although the count says 3.
INSTANTIATE_TEST_SUITE_P(
    Lists, BackoutList,
    ::testing::Values(
        ListCase{"SortedIgnoringCase",
                 {"[CHG]", "BACKOUTNUM=2", "backout0=B:\\WIN.X01", "backout1=a:\\win.X01"},
                 "a:\\win.X01\nB:\\WIN.X01\n"},
        ListCase{"UpToAMissingEntry",
                 {"[CHG]", "BACKOUTNUM=3", "backout0=C:\\WIN.X01", "backout2=C:\\A.X01"},
                 "C:\\WIN.X01\n"}),
    [](const ::testing::TestParamInfo<ListCase>& tested) { return std::string(tested.param.what); });

// Targets come from the back-out file's own path, with its extension looked up among the X
// entries: WIN.X01 with X01=INI gives WIN.INI, and SYSTEM.X02 with X02=$#% gives SYSTEM with no
// extension. The text after --> plays no part in this. The lower-case x03 entry and path show that
// case does not matter for finding them.
TEST_F(BackoutRun, RestoresEveryLineOverItsTargetAsOftenAsAsked) {
  // The back-out code follows the file name's dot, wherever the folders have dots.
  tweakpad({"[CHG]", "BACKOUTNUM=5", "backout0=C:\\WINDOWS\\WIN.X01 --> any remark",
            "backout1=C:\\WINDOWS\\SYSTEM.X02", "backout2=c:\\windows\\progman.x03",
            "backout3=C:\\MY.DIR\\A.X01 --> A.INI", "backout4=C:\\OLD.V1\\B.C\\SYSTEM.X02", "X01=INI",
            "X02=$#%", "x03=ini"});
  drive_.write("WINDOWS/WIN.X01", "win before");
  drive_.write("WINDOWS/WIN.INI", "win after");
  drive_.write("WINDOWS/SYSTEM.X02", "system before");
  drive_.write("WINDOWS/PROGMAN.X03", "[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\n");
  drive_.write("MY.DIR/A.X01", "a before");
  drive_.write("MY.DIR/A.INI", "a after");
  drive_.write("OLD.V1/B.C/SYSTEM.X02", "old system before");
  // Kept from before the run, to compare with what the program leaves behind.
  const std::string settings = *drive_.read("TWPD3/TWPD.INI");
  // Each b starts a restore and each empty line closes its summary box, so the five lines are
  // restored twice.
  Session session(drive_, "b\n\nb\n\n");

  EXPECT_EQ(session.run("C:\\TWPD3").status, 0);

  const std::string summary = "Backed out 5 files successfully.  Unable to backout 0 files.\n";
  // The second round succeeds like the first, although every target exists by then.
  EXPECT_EQ(session.err(), summary + summary);
  EXPECT_EQ(drive_.read("WINDOWS/WIN.INI"), "win before");
  EXPECT_EQ(drive_.read("WINDOWS/SYSTEM"), "system before");
  EXPECT_EQ(drive_.read("MY.DIR/A.INI"), "a before");
  EXPECT_EQ(drive_.read("OLD.V1/B.C/SYSTEM"), "old system before");
  // A file that did not exist takes the spelling of its DOS path.
  EXPECT_EQ(drive_.read("WINDOWS/progman.ini"), "[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\n");
  // The back-out file is copied, not moved; otherwise the second round would have nothing to
  // restore from.
  EXPECT_EQ(drive_.read("WINDOWS/WIN.X01"), "win before");
  // Only the form's position was added to the settings file.
  EXPECT_EQ(drive_.read("TWPD3/TWPD.INI"),
            settings + "[SWAPDESK_SETUP]\r\nBACKOUTL=8\r\nBACKOUTT=2\r\n");
}

TEST_F(BackoutRun, AsksAfterEachFailedLineAndCountsIt) {
  // Four of the five lines fail, each in its own way: no dot in the file name although the folder
  // has one, no dot anywhere, a back-out file that does not exist, and a code whose entry is
  // blank.
  tweakpad({"[CHG]", "BACKOUTNUM=5", "backout0=C:\\WINDOWS\\WIN.X01", "backout1=C:\\MY.DIR\\NODOT",
            "backout2=C:\\WINDOWS\\NODOT", "backout3=C:\\WINDOWS\\GONE.X01",
            "backout4=C:\\WINDOWS\\ODD.X09", "X01=INI", "X09= "});
  drive_.write("WINDOWS/WIN.X01", "win before");
  // This file exists, so its failure comes from the name alone.
  drive_.write("MY.DIR/NODOT", "elsewhere");
  // Five questions need five y answers: one for each of the three unknown names and two for
  // GONE.X01, which raises a file error and then a back-out error. The last empty line closes the
  // summary.
  Session session(drive_, "b\ny\ny\ny\ny\ny\n\n");

  EXPECT_EQ(session.run("C:\\TWPD3").status, 1) << "files that could not be backed out";

  EXPECT_EQ(session.out(),
            "C:\\MY.DIR\\NODOT\nC:\\WINDOWS\\GONE.X01\nC:\\WINDOWS\\NODOT\n"
            "C:\\WINDOWS\\ODD.X09\nC:\\WINDOWS\\WIN.X01\n");
  // The errors come in the displayed order, not in that of the backout numbers. GONE.X01 asks
  // twice but counts once, which gives 1 restored and 4 failed of 5 lines.
  EXPECT_EQ(session.err(),
            "[Back-Out Error]\n"
            "Unknown back-out filename: C:\\MY.DIR\\NODOT.  Do you wish to continue?\n"
            "[File Error]\n"
            "Unable to access file: C:\\WINDOWS\\GONE.X01\nFile not found\nDo you wish to continue?\n"
            "[Back-Out Error]\n"
            "Unable to back-out changes for C:\\WINDOWS\\GONE.INI.  Error code = 53, error message = "
            "File not found.  Do you wish to continue?\n"
            "[Back-Out Error]\n"
            "Unknown back-out filename: C:\\WINDOWS\\NODOT.  Do you wish to continue?\n"
            "[Back-Out Error]\n"
            "Unknown back-out filename: C:\\WINDOWS\\ODD.X09.  Do you wish to continue?\n"
            "Backed out 1 files successfully.  Unable to backout 4 files.\n");
  EXPECT_EQ(drive_.read("WINDOWS/WIN.INI"), "win before");
  // The failed restore must not leave an empty target behind.
  EXPECT_FALSE(drive_.read("WINDOWS/GONE.INI").has_value());
}

TEST_F(BackoutRun, NoLeavesTheRestoreAtOnceWithoutSummary) {
  tweakpad({"[CHG]", "BACKOUTNUM=2", "backout0=C:\\A\\NODOT", "backout1=C:\\B\\WIN.X01", "X01=INI"});
  drive_.write("B/WIN.X01", "win before");
  // The n answers the first question and x then leaves the form, which is still open after a No to
  // this kind of error.
  Session session(drive_, "b\nn\nx\n");

  EXPECT_EQ(session.run("C:\\TWPD3").status, 1) << "a line was not backed out";

  EXPECT_EQ(session.err(),
            "[Back-Out Error]\nUnknown back-out filename: C:\\A\\NODOT.  Do you wish to continue?\n");
  // A\NODOT sorts before B\WIN.X01, so the No comes before the good line is tried.
  EXPECT_FALSE(drive_.read("B/WIN.INI").has_value());
  // Checked because tidying up done only after the last line would be skipped on this early way
  // out.
  EXPECT_TRUE(session.bc().enabled);
  EXPECT_EQ(session.rt().ui.mouse_pointer(), 0);
}

// A line that cannot be backed out, passed over with Yes, still makes the run's
// status 1: not everything asked for was done.
TEST_F(BackoutRun, YesToABackOutErrorStillEndsWithStatusOne) {
  tweakpad({"[CHG]", "BACKOUTNUM=2", "backout0=C:\\A\\NODOT", "backout1=C:\\B\\WIN.X01", "X01=INI"});
  drive_.write("B/WIN.X01", "win before");
  // The same two lines as in the test before, but y goes on to the second one; the empty line then
  // closes the summary and x leaves the form.
  Session session(drive_, "b\ny\n\nx\n");

  EXPECT_EQ(session.run("C:\\TWPD3").status, 1);

  // Searched for rather than compared, as the error box stands before it in the same text.
  EXPECT_NE(session.err().find("Backed out 1 files successfully.  Unable to backout 1 files."), std::string::npos)
      << session.err();
  EXPECT_EQ(drive_.read("B/WIN.INI"), "win before");
}

TEST_F(BackoutRun, NoToAFileErrorEndsTheProgramWithStatusOne) {
  tweakpad({"[CHG]", "BACKOUTNUM=2", "backout0=C:\\WINDOWS\\GONE.X01", "backout1=C:\\WINDOWS\\WIN.X01",
            "X01=INI"});
  drive_.write("WINDOWS/WIN.X01", "win before");
  // A target that exists already, to show that it is not emptied or removed when its back-out file
  // cannot be opened.
  drive_.write("WINDOWS/GONE.INI", "kept");
  // No x follows the n: a No to a file error ends the program itself, where a No to a back-out
  // error only leaves the restore.
  Session session(drive_, "b\nn\n");

  EXPECT_EQ(session.run("C:\\TWPD3").status, 1);

  EXPECT_EQ(session.err(),
            "[File Error]\n"
            "Unable to access file: C:\\WINDOWS\\GONE.X01\nFile not found\nDo you wish to continue?\n");
  EXPECT_EQ(drive_.read("WINDOWS/GONE.INI"), "kept");
  // GONE.X01 sorts before WIN.X01, so the program had ended before the second line's turn.
  EXPECT_FALSE(drive_.read("WINDOWS/WIN.INI").has_value());
}

}  // namespace
}  // namespace backout
