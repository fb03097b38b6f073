/*
 * Checks settings lookups, writes and held writes against real files on a temporary drive. Each
 * test that touches a file creates a TempDrive, starts a ProgramRun on it, prepares the settings
 * file through the drive, and calls the routines with the DOS path of that same file. Tables of
 * cases drive the lookup, number and write suites, and single tests cover failures, kept lines and
 * holds. Failures come from a fault hook that refuses chosen file operations. The error dialog
 * that follows reads its answer from the script, so hook and answer must be in place before the
 * call that fails.
 */
#include "common/ini.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/ktomod1.h"
#include "common/replacement_testing.h"
#include "testing/program_run.h"
#include "testing/temp_drive.h"

namespace common {
namespace {

// The two constants name one file from both sides: the routines take the DOS path, while the
// TempDrive helpers take the name below the drive's root. A change to one needs the same change to
// the other, and also to the "KTOSWD.new" names checked below.
constexpr const char* kFile = "C:\\KTOSWD.INI";
constexpr const char* kHostFile = "KTOSWD.INI";

// One file content and one question put to it. The three tests of the suite share the table, so a
// case added here must hold for a plain lookup, for a lookup after a write of another key, and for
// a scan for several keys.
struct LookupCase {
  // Becomes the last part of the test's name, so it must be unique in its table and consist of
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  std::optional<std::string> file;  // nothing: no file
  const char* section;
  const char* key;
  // Give the uncut value even for long ones; the test that runs with a limit cuts it itself. An
  // empty string stands both for a key that is not found and for one with an empty value, since
  // the text lookup does not tell them apart.
  std::string value;  // the whole value, as the back-out utility reads it
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so a failure
// shows the case's name and not a dump of the object's bytes.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

// The instantiated suite is called Cases/IniLookup, so the plain TEST further down can use the
// name IniLookup without sharing this fixture. The same holds for IniWrite.
class IniLookup : public testing::TestWithParam<LookupCase> {};

// Both programs find the same line; the starter keeps the first 145 characters of
// its value, and both count the value's length as stored.
TEST_P(IniLookup, FindsTheFirstMatchingLineOnly) {
  const LookupCase& c = GetParam();
  for (const Flavor& flavor : {backout_flavor(), starter_flavor()}) {
    testkit::TempDrive drive;
    testkit::ProgramRun run(drive, flavor);
    if (c.file) drive.write(kHostFile, *c.file);
    // The flavor only tells whether there is a limit; the length is spelt out here, so a changed
    // limit shows up as a failure in the cases with longer values. With 200 characters stored, the
    // starter must return 145 and the back-out utility 200, while value_length is 200 for both.
    const std::string kept = c.value.substr(0, flavor.ini_value_limit ? 145 : std::string::npos);
    EXPECT_EQ(ini_getini_str(run.rt(), c.section, c.key, kFile), kept);
    EXPECT_EQ(run.rt().ini.value_buffer, kept);
    EXPECT_EQ(run.rt().ini.value_length, static_cast<std::int64_t>(c.value.size()));
  }
}

// A write of another key keeps every byte of the file: the value is found as before.
TEST_P(IniLookup, AWriteOfAnotherKeyKeepsTheValue) {
  const LookupCase& c = GetParam();
  testkit::TempDrive drive;
  // This flavor has no value limit, so the lookups below can be compared with the whole value.
  testkit::ProgramRun run(drive, backout_flavor());
  if (c.file) drive.write(kHostFile, *c.file);
  // No case of the table uses the key NEW, so this write always adds a line, and the section too
  // where the file has none that matches.
  ini_writeini_val(run.rt(), c.section, "NEW", "1", kFile);
  EXPECT_EQ(ini_getini_str(run.rt(), c.section, c.key, kFile), c.value);
  EXPECT_EQ(ini_getini_str(run.rt(), c.section, "NEW", kFile), "1");
  // The lookups above may be answered from the lines the rewrite kept, so this check looks at the
  // disk itself. The size can only grow: a line is added, and line ends that were a single
  // character become CR LF.
  EXPECT_GE(drive.read(kHostFile).value_or("").size(), c.file.value_or("").size()) << "nothing was lost";
}

// Read together with other keys in one scan, each key gives the whole value it
// gives on its own, a key that is not there an empty one; the last is left in
// the value buffer.
TEST_P(IniLookup, KeysReadTogetherGiveEachWholeValue) {
  const LookupCase& c = GetParam();
  testkit::TempDrive drive;
  // The flavor with the limit is used on purpose: a whole read must ignore it, so the 200 and
  // 40000 character values have to come back uncut, in the value buffer as well.
  testkit::ProgramRun run(drive, starter_flavor());
  if (c.file) drive.write(kHostFile, *c.file);
  // The wanted key stands on both sides of the absent one, which shows that a miss does not
  // disturb the keys after it. It must also be last, because the checks of the buffer and the
  // length expect its value there.
  const std::vector<std::string> keys{c.key, "ABSENT", c.key};
  EXPECT_EQ(ini_getini_whole_keys(run.rt(), c.section, keys, kFile), (std::vector<std::string>{c.value, "", c.value}));
  EXPECT_EQ(run.rt().ini.value_buffer, c.value);
  EXPECT_EQ(run.rt().ini.value_length, static_cast<std::int64_t>(c.value.size()));
}

const std::string kSetup = "[Swapdesk_Setup]\r\n";
// At 1048576 bytes this is 256 times the 4096-byte buffer the settings reader uses, so a line
// holding it has to be pieced together from many fills.
const std::string kMegabyte(1 << 20, 'x');

// The NulBytes text needs its explicit length of 15 (5 for the header line, 7 for the key line, 3
// for the last), since a string built from the literal alone would end at the first NUL. In the
// accented case, 0x81 and 0x9A are the small and capital u with diaeresis of code page 850. Where
// a key exists but stands outside the first matching section, as B does in FirstSectionWins, the
// expected value is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniLookup,
    testing::Values(
        LookupCase{"MissingFile", std::nullopt, "Swapdesk_Setup", "SWD_CURRENT", ""},
        LookupCase{"LowerCaseHeaderAndKey", "[swapdesk_setup]\r\nswd_current=3\r\n", "Swapdesk_Setup",
                   "SWD_CURRENT", "3"},
        LookupCase{"KeyIsNotAPrefixOfALongerKey", kSetup + "Active10=-1\r\nACTIVE1=0\r\n", "Swapdesk_Setup",
                   "Active1", "0"},
        LookupCase{"BlankBeforeKey", kSetup + " SWD_CURRENT=3\r\n", "Swapdesk_Setup", "SWD_CURRENT", ""},
        LookupCase{"BlankBeforeEquals", kSetup + "SWD_CURRENT =3\r\n", "Swapdesk_Setup", "SWD_CURRENT", ""},
        LookupCase{"KeyOnlyInLaterSection", kSetup + "[Other]\r\nSWD_CURRENT=3\r\n", "Swapdesk_Setup",
                   "SWD_CURRENT", ""},
        LookupCase{"KeyOnlyBeforeHeader", "SWD_CURRENT=3\r\n" + kSetup, "Swapdesk_Setup", "SWD_CURRENT", ""},
        LookupCase{"FirstKeyWins", kSetup + "SWD_CURRENT=3\r\nSWD_CURRENT=4\r\n", "Swapdesk_Setup",
                   "SWD_CURRENT", "3"},
        LookupCase{"FirstSectionWins", kSetup + "A=1\r\n" + kSetup + "B=2\r\n", "Swapdesk_Setup", "B", ""},
        LookupCase{"ValueAsStored", kSetup + "PKZIP_Path=C:\\UTIL\\ \r\nX= a=b \r\n", "Swapdesk_Setup", "X",
                   " a=b "},
        LookupCase{"TrailingBlankKept", kSetup + "PKZIP_Path=C:\\UTIL\\ \r\n", "Swapdesk_Setup", "pkzip_path",
                   "C:\\UTIL\\ "},
        LookupCase{"TextAfterHeader", "[Swapdesk_Setup] ; note\r\nA=1\r\n", "Swapdesk_Setup", "A", "1"},
        LookupCase{"HeaderNotInColumnOne", " [Swapdesk_Setup]\r\nA=1\r\n", "Swapdesk_Setup", "A", ""},
        LookupCase{"BlanksInsideBrackets", "[ Swapdesk_Setup ]\r\nA=1\r\n", "Swapdesk_Setup", "A", ""},
        LookupCase{"AccentedNamesCompareUpperCased", "[M\x81sli]\r\nK\x81=1\r\n", "M\x9Asli", "K\x9A", "1"},
        LookupCase{"LoneLineFeedsAndNoLastLineEnd", "[S]\nA=1\nB=2", "S", "B", "2"},
        LookupCase{"SectionEndsAtAnyBracketLine", "[S]\r\n[\r\nA=1\r\n", "S", "A", ""},
        LookupCase{"NulBytes", std::string("[S]\r\nK=a\0b\r\n\0\r\n", 15), "S", "K", std::string("a\0b", 3)},
        LookupCase{"LoneCarriageReturns", "[S]\rJ=0\rK=1\r[T]\rK=2", "S", "K", "1"},
        LookupCase{"MegabyteLineBefore", "[S]\r\n" + kMegabyte + "\r\nK=after\r\n", "S", "K", "after"},
        LookupCase{"MegabyteHeaderText", "[S]" + kMegabyte + "\r\nK=1\r\n", "S", "K", "1"},
        LookupCase{"ValueBeyond145", "[S]\r\nK=" + std::string(200, 'v') + "\r\n", "S", "K",
                   std::string(200, 'v')},
        // Beyond what a 16-bit length holds.
        LookupCase{"ValueBeyond32767", "[S]\r\nK=" + std::string(40000, 'v') + "\r\n", "S", "K",
                   std::string(40000, 'v')}),
    [](const testing::TestParamInfo<LookupCase>& tested) { return std::string(tested.param.name); });

struct NumberCase {
  const char* name;
  const char* file;
  std::int16_t expected;
};
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class IniNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(IniNumber, ReadsTheNumberAtTheStartRoundedHalfToEven) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  drive.write(kHostFile, GetParam().file);
  // The default 77 occurs in no case's file, so a result of 77 proves that the default was taken,
  // while 0 means that text was present but held no number, or a number that rounds to 0.
  EXPECT_EQ(ini_getini_val(run.rt(), "Swapdesk_Setup", "V", 77, kFile), GetParam().expected);
}

// "V=" has length 0 and gives the default, whereas "yes" has length 3 and is read as 0. In "4e+"
// the exponent has no digits, so the number ends after the 4. "1e999" is out of range with a
// positive exponent, becomes infinity and is clamped to 32767; "-1e-999" is out of range the other
// way and becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniNumber,
    testing::Values(NumberCase{"NotNumericIsZero", "[Swapdesk_Setup]\r\nV=yes\r\n", 0},
                    NumberCase{"EmptyIsDefault", "[Swapdesk_Setup]\r\nV=\r\n", 77},
                    NumberCase{"MissingIsDefault", "[Swapdesk_Setup]\r\n", 77},
                    NumberCase{"LeadingBlanksAndTrailingText", "[Swapdesk_Setup]\r\nV=  12abc\r\n", 12},
                    NumberCase{"LeadingTab", "[Swapdesk_Setup]\r\nV=\t-7\r\n", -7},
                    NumberCase{"HalfDownToEven", "[Swapdesk_Setup]\r\nV=2.5\r\n", 2},
                    NumberCase{"HalfUpToEven", "[Swapdesk_Setup]\r\nV=3.5\r\n", 4},
                    NumberCase{"NegativeHalf", "[Swapdesk_Setup]\r\nV=-2.5\r\n", -2},
                    NumberCase{"MinusOne", "[Swapdesk_Setup]\r\nV=-1\r\n", -1},
                    NumberCase{"PlusSign", "[Swapdesk_Setup]\r\nV=+6\r\n", 6},
                    NumberCase{"PointFirst", "[Swapdesk_Setup]\r\nV=.75\r\n", 1},
                    NumberCase{"Exponent", "[Swapdesk_Setup]\r\nV=1.5E2x\r\n", 150},
                    NumberCase{"ExponentWithoutDigits", "[Swapdesk_Setup]\r\nV=4e+\r\n", 4},
                    NumberCase{"AboveRangeClamps", "[Swapdesk_Setup]\r\nV=40000\r\n", 32767},
                    NumberCase{"BelowRangeClamps", "[Swapdesk_Setup]\r\nV=-1e9\r\n", -32768},
                    NumberCase{"HugeExponentClamps", "[Swapdesk_Setup]\r\nV=1e999\r\n", 32767},
                    NumberCase{"TinyExponentIsZero", "[Swapdesk_Setup]\r\nV=-1e-999\r\n", 0}),
    [](const testing::TestParamInfo<NumberCase>& tested) { return std::string(tested.param.name); });

// The complete file before and after one write. An absent `before` means that no file exists,
// which differs from an empty one, though both must lead to a file with just the section and the
// key.
struct WriteCase {
  const char* name;
  std::optional<std::string> before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class IniWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, RewritesTheFileByteForByte) {
  const WriteCase& c = GetParam();
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  if (c.before) drive.write(kHostFile, *c.before);
  ini_writeini_val(run.rt(), c.section, c.key, c.value, kFile);
  EXPECT_EQ(drive.read(kHostFile), c.after);
  // The temporary name is the settings path with "INI" replaced by "new" plus a suffix, so a
  // search by this beginning finds a leftover whatever its suffix.
  EXPECT_EQ(drive.names_beginning("KTOSWD.new"), std::vector<std::string>{});
}

// Section and key names are written in upper case, but a header already in the file keeps its
// spelling: "[swapdesk_setup]" stays while "swd_current=3" becomes "SWD_CURRENT=5". A write
// replaces each matching key line of the first matching section, although a lookup reads only the
// first of them. In ValueEndsAtALineBreak the value is cut to "Main", so "S9=C:\X" never becomes a
// key line of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWrite,
    testing::Values(
        WriteCase{"MissingFile", std::nullopt, "SWDUSER", "Last_User", "ann", "[SWDUSER]\r\nLAST_USER=ann\r\n"},
        WriteCase{"EmptyFile", "", "Swapdesk_Setup", "SWD_CURRENT", "5", "[SWAPDESK_SETUP]\r\nSWD_CURRENT=5\r\n"},
        WriteCase{"ReplacesKeepingOtherLines", "; head\n[swapdesk_setup]\nswd_current=3\n Keep = \xE9 \n\n",
                  "Swapdesk_Setup", "SWD_CURRENT", "5",
                  "; head\r\n[swapdesk_setup]\r\nSWD_CURRENT=5\r\n Keep = \xE9 \r\n\r\n"},
        WriteCase{"ReplacesEveryMatchingLine", "[S]\r\nK=1\r\nX=0\r\nk=2\r\n", "S", "K", "9",
                  "[S]\r\nK=9\r\nX=0\r\nK=9\r\n"},
        WriteCase{"InsertsBeforeNextSection", "[S]\r\nA=1\r\n[T]\r\nK=old\r\n", "S", "K", "new",
                  "[S]\r\nA=1\r\nK=new\r\n[T]\r\nK=old\r\n"},
        WriteCase{"AddsAtEndOfLastSection", "[T]\r\nK=old\r\n[S]\r\nA=1", "S", "K", "new",
                  "[T]\r\nK=old\r\n[S]\r\nA=1\r\nK=new\r\n"},
        WriteCase{"AppendsMissingSection", "[T]\r\nK=old\r\n", "S", "k", "", "[T]\r\nK=old\r\n[S]\r\nK=\r\n"},
        WriteCase{"KeyBeforeHeaderUntouched", "K=0\r\n[S]\r\n", "S", "K", "1", "K=0\r\n[S]\r\nK=1\r\n"},
        WriteCase{"ValueEndsAtALineBreak", "[S]\r\nK=0\r\n", "S", "K", "Main\r\nS9=C:\\X\nY",
                  "[S]\r\nK=Main\r\n"},
        WriteCase{"OnlyFirstSectionRewritten", "[S]\r\nK=1\r\n[S]\r\nK=2\r\n", "S", "K", "3",
                  "[S]\r\nK=3\r\n[S]\r\nK=2\r\n"}),
    [](const testing::TestParamInfo<WriteCase>& tested) { return std::string(tested.param.name); });

TEST(IniWrite, GrowingFileListKeepsEveryKey) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  constexpr int kKeys = 300;
  for (int k = 1; k <= kKeys; ++k) {
    ini_writeini_val(run.rt(), "Copy_Files", "S" + std::to_string(k), "F" + std::to_string(k), kFile);
  }
  // Samples the keys 1, 38, 75 and so on up to 297, and asks for them in lower case although they
  // were written with a capital S.
  for (int k = 1; k <= kKeys; k += 37) {
    EXPECT_EQ(ini_getini_str(run.rt(), "Copy_Files", "s" + std::to_string(k), kFile), "F" + std::to_string(k));
  }
  EXPECT_TRUE(drive.read(kHostFile).value_or("").starts_with("[COPY_FILES]\r\nS1=F1\r\nS2=F2\r\n"));
}

// A settings file that cannot be read, at its opening or part-way: the update is
// reported with the settings file's path and abandoned, the file left as it was,
// whether the user goes on (Yes) or ends the program (No).
TEST(IniWrite, UnreadableFileIsNeverReplaced) {
  // These 10012 bytes need at least three reads with a 4096-byte buffer. A fault at the second
  // read therefore strikes when the section and its key have already been read, and those partial
  // lines must not be used for a rewrite.
  const std::string before = "[S]\r\nK=1\r\n" + std::string(10000, 'x') + "\r\n";
  for (const dos::Op op : {dos::Op::Open, dos::Op::Read}) {
    for (const char* answer : {"y", "n"}) {
      testkit::TempDrive drive;
      testkit::ProgramRun run(drive, backout_flavor());
      drive.write(kHostFile, before);
      int reads = 0;
      run.fs().set_fault_hook([&](dos::Op o, const std::string& host) -> std::optional<int> {
        if (o != op || host != drive.host(kHostFile).string()) return std::nullopt;
        // Lets the first read pass and refuses the later ones. The counter moves only in the round
        // for Op::Read, because the comparison before it stops the evaluation in the other round.
        if (op == dos::Op::Read && ++reads < 2) return std::nullopt;
        return 70;
      });
      run.script().type(answer);
      try {
        ini_writeini_val(run.rt(), "S", "K", "2", kFile);
        // Reached only when the write returns, which must happen for "y" alone; the handler below
        // accepts only "n". Between them, an answer that leads to the wrong outcome fails on
        // either path.
        EXPECT_STREQ(answer, "y");
      } catch (const ProgramEnd& end) {
        EXPECT_STREQ(answer, "n");
        EXPECT_EQ(end.status, 1);
      }
      EXPECT_EQ(run.script().pending(), 0u) << "the failure was reported";
      EXPECT_TRUE(run.script().last_shows("Unable to access file: C:\\KTOSWD.INI"));
      EXPECT_EQ(drive.read(kHostFile), before);
      EXPECT_EQ(drive.names_beginning("KTOSWD.new"), std::vector<std::string>{});
    }
  }
}

// Something other than a readable file in the settings file's place (a fifo,
// a link leading out of the drive) is reported and stays: taken for a missing
// file, it would be replaced by one holding only the key written.
TEST(IniWrite, SomethingElseInTheFilesPlaceIsReportedAndKept) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a fifo" : "a link out of the drive");
    testkit::TempDrive drive;
    testkit::TempDrive outside;
    testkit::ProgramRun run(drive, backout_flavor());
    if (fifo) {
      ASSERT_EQ(::mkfifo(drive.host(kHostFile).c_str(), 0644), 0);
    } else {
      outside.write("ELSEWHERE.INI", "[S]\r\nK=1\r\n");
      // The link's target is an ordinary, readable settings file, so only its place outside the
      // drive can be the reason for the refusal.
      std::filesystem::create_symlink(outside.host("ELSEWHERE.INI"), drive.host(kHostFile));
    }
    run.script().type("y");
    ini_writeini_val(run.rt(), "S", "K", "2", kFile);
    EXPECT_TRUE(run.script().last_shows("Unable to access file: C:\\KTOSWD.INI"));
    // symlink_status does not follow the link, so a link that had been replaced by a regular file
    // would show here.
    const auto kept = std::filesystem::symlink_status(drive.host(kHostFile)).type();
    EXPECT_EQ(kept, fifo ? std::filesystem::file_type::fifo : std::filesystem::file_type::symlink);
    if (!fifo) EXPECT_EQ(outside.read("ELSEWHERE.INI"), "[S]\r\nK=1\r\n");
  }
}

// A rewrite keeps the settings file's permission bits: a private file stays private.
TEST(IniWrite, KeepsTheFileMode) {
  // With the common umask 022 a newly created file would lack the group write bit of 0664 and have
  // read bits that 0600 does not, so these modes survive only if they are carried over to the new
  // file.
  for (const mode_t mode : {0600, 0640, 0664}) {
    SCOPED_TRACE(testing::Message() << std::oct << mode);
    testkit::TempDrive drive;
    testkit::ProgramRun run(drive, starter_flavor());
    drive.write(kHostFile, "[S]\r\nK=1\r\n");
    std::filesystem::permissions(drive.host(kHostFile), static_cast<std::filesystem::perms>(mode));
    ini_writeini_val(run.rt(), "S", "K", "2", kFile);
    EXPECT_EQ(drive.read(kHostFile), "[S]\r\nK=2\r\n");
    EXPECT_EQ(drive.mode(kHostFile), mode);
  }
}

// A settings file without write permission is not replaced, by a single write or
// by a held file put in place: the failure is reported as 70 with the settings
// file's path, and the file keeps its content and mode.
TEST(IniWrite, ReadOnlyFileIsReportedAndKept) {
  const std::string before = "[S]\r\nK=1\r\n";
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "single write");
    testkit::TempDrive drive;
    testkit::ProgramRun run(drive, starter_flavor());
    drive.write(kHostFile, before);
    // A rename needs write permission on the folder, not on the file it replaces. Mode 0444 alone
    // would not stop the replacement; the rewrite has to ask whether the file is writable before
    // it creates the temporary file.
    std::filesystem::permissions(drive.host(kHostFile), static_cast<std::filesystem::perms>(0444));
    run.script().type("y");
    if (held) {
      HeldSettingsFile hold(run.rt(), kFile);
      ini_writeini_val(run.rt(), "S", "K", "2", kFile);
      // The failure arises here, since the write above changed only the lines in memory. The hold
      // has to end through finish(), because the destructor reports nothing and the typed answer
      // would stay pending.
      hold.finish();
    } else {
      ini_writeini_val(run.rt(), "S", "K", "2", kFile);
    }
    EXPECT_EQ(run.script().pending(), 0u) << "the failure was reported";
    EXPECT_TRUE(run.script().last_shows("Unable to access file: C:\\KTOSWD.INI"));
    EXPECT_TRUE(run.script().last_shows("Permission denied"));
    EXPECT_EQ(drive.read(kHostFile), before);
    EXPECT_EQ(drive.mode(kHostFile), 0444u);
    EXPECT_EQ(drive.names_beginning("KTOSWD.new"), std::vector<std::string>{});
  }
}

TEST(IniWrite, TemporaryFilesOfOtherWritersAreNeitherRemovedNorInTheWay) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  drive.write(kHostFile, "[S]\r\nK=1\r\n");
  // One name is the bare base and the other is the name a rewrite tries first, so the rewrite must
  // move on to a further name.
  const std::vector<std::string> others{"KTOSWD.new", first_temp_name("KTOSWD.new")};
  for (const std::string& name : others) drive.write(name, "another writer's");
  ini_writeini_val(run.rt(), "S", "K", "2", kFile);
  EXPECT_EQ(drive.read(kHostFile), "[S]\r\nK=2\r\n");
  for (const std::string& name : others) EXPECT_EQ(drive.read(name), "another writer's") << name;
  EXPECT_EQ(drive.names_beginning("KTOSWD.new").size(), others.size());
}

TEST(IniWrite, TemporaryFileThatCannotBeCreatedAbandonsTheUpdate) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  drive.write(kHostFile, "[S]\r\nK=1\r\n");
  run.fs().set_fault_hook([&](dos::Op op, const std::string& host) -> std::optional<int> {
    if (op == dos::Op::Create && host == drive.host(first_temp_name("KTOSWD.new")).string()) return 61;
    return std::nullopt;
  });
  run.script().type("n");
  try {
    ini_writeini_val(run.rt(), "S", "K", "2", kFile);
    FAIL() << "No must end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 1);
  }
  // The report names the temporary file, because that is the file that could not be made; a
  // refused settings file is reported under its own path.
  EXPECT_TRUE(run.script().last_shows("Unable to access file: C:\\" + first_temp_name("KTOSWD.new")));
  EXPECT_EQ(drive.read(kHostFile), "[S]\r\nK=1\r\n");
  EXPECT_EQ(drive.names_beginning("KTOSWD.new"), std::vector<std::string>{});
}

TEST(IniLookup, UnreadableFileIsReportedAndGivesTheDefault) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, backout_flavor());
  drive.write(kHostFile, "[S]\r\nK=1\r\n");
  run.fs().set_fault_hook([&](dos::Op op, const std::string&) -> std::optional<int> {
    return op == dos::Op::Read ? std::optional<int>(57) : std::nullopt;
  });
  run.script().type("y");
  // The default -1 differs from the stored 1, so the result shows that no line of the failed read
  // was used.
  EXPECT_EQ(ini_getini_val(run.rt(), "S", "K", -1, kFile), -1);
  EXPECT_EQ(run.script().pending(), 0u);
  EXPECT_EQ(run.rt().ini.value_length, 0);
}

// Under a fault hook the kept lines serve lookups and rewrites as they do
// without one: an unchanged file is neither opened for a lookup nor read for a
// rewrite. A fault at the rewrite's write still surfaces, and the file keeps
// its content.
TEST(IniCache, KeptLinesServeUnderAFaultHook) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  drive.write(kHostFile, "[S]\r\nK=1\r\n");
  EXPECT_EQ(ini_getini_val(run.rt(), "S", "K", -1, kFile), 1);
  std::vector<dos::Op> seen;
  bool full = true;
  run.fs().set_fault_hook([&](dos::Op op, const std::string& host) -> std::optional<int> {
    // Records operations on the settings file only; those on the temporary file would blur the
    // check of whether the settings file was opened or read.
    if (host == drive.host(kHostFile).string()) seen.push_back(op);
    if (full && op == dos::Op::Write && host == drive.host(first_temp_name("KTOSWD.new")).string()) return 61;
    return std::nullopt;
  });
  EXPECT_EQ(ini_getini_val(run.rt(), "S", "K", -1, kFile), 1);
  EXPECT_EQ(seen, std::vector<dos::Op>{}) << "the lookup took the kept lines";
  run.script().type("y");
  ini_writeini_val(run.rt(), "S", "K", "2", kFile);
  EXPECT_EQ(run.script().pending(), 0u) << "the failed write was reported";
  EXPECT_TRUE(run.script().last_shows("Unable to access file: C:\\" + first_temp_name("KTOSWD.new")));
  // A rewrite opens the file to learn its identity before it takes the kept lines, hence one Open
  // and no Read.
  EXPECT_EQ(seen, std::vector<dos::Op>{dos::Op::Open}) << "the rewrite took the kept lines";
  EXPECT_EQ(drive.read(kHostFile), "[S]\r\nK=1\r\n");
  full = false;
  // The failed rewrite had already taken the lines out of the cache, so this one reads the file
  // again. Its success stores them under the new file's identity, where the next lookup finds
  // them.
  ini_writeini_val(run.rt(), "S", "K", "2", kFile);
  seen.clear();
  EXPECT_EQ(ini_getini_val(run.rt(), "S", "K", -1, kFile), 2);
  EXPECT_EQ(seen, std::vector<dos::Op>{}) << "the rewrite kept its lines";
  EXPECT_EQ(drive.read(kHostFile), "[S]\r\nK=2\r\n");
}

// The writes of a save's file list, mixed with writes that add a section, replace
// a key and insert before a later section; some spell the file's path otherwise.
struct HeldWrite {
  const char* section;
  const char* key;
  const char* value;
  const char* path;
};
// The order matters: the fifth write replaces the S1 of the first, so PROGMAN.INI must win.
// "Other" is not in the starting file and is appended after [Last], while "Number" fills the empty
// line already there. The differently spelt paths must resolve to the same host file to join the
// hold.
const std::vector<HeldWrite> kHeldWrites{
    {"Copy_Files", "S1", "WIN.INI", kFile},
    {"Copy_Files", "D1", "C:\\WINDOWS\\WIN.INI", kFile},
    {"Other", "K", "1", "c:\\ktoswd.ini"},
    {"Copy_Files", "S2", "SYSTEM.INI", kFile},
    {"copy_files", "s1", "PROGMAN.INI", "C:\\.\\KTOSWD.INI"},
    {"Copy_Files", "Number", "2", kFile}};
const std::string kBeforeHeld = "; kept\r\n[Copy_Files]\r\nNUMBER=\r\n[Last]\r\nX=1\r\n";

// What the writes one by one leave in the file.
std::string written_one_by_one() {
  // Uses a drive and a run of its own without a hold, so each write rewrites the file and the
  // result can serve as the yardstick for the held run.
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  drive.write(kHostFile, kBeforeHeld);
  for (const HeldWrite& w : kHeldWrites) ini_writeini_val(run.rt(), w.section, w.key, w.value, w.path);
  return drive.read(kHostFile).value_or("");
}

TEST(HeldSettingsFile, WritesReachTheFileWholeOnlyWhenPutInPlace) {
  const std::string expected = written_one_by_one();
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  drive.write(kHostFile, kBeforeHeld);
  HeldSettingsFile held(run.rt(), kFile);
  for (const HeldWrite& w : kHeldWrites) ini_writeini_val(run.rt(), w.section, w.key, w.value, w.path);
  EXPECT_EQ(drive.read(kHostFile), kBeforeHeld) << "nothing written yet";
  EXPECT_EQ(ini_getini_str(run.rt(), "Copy_Files", "S1", kFile), "PROGMAN.INI") << "lookups see the held writes";
  EXPECT_EQ(ini_getini_val(run.rt(), "Copy_Files", "Number", 0, "c:\\KTOSWD.INI"), 2);
  const std::vector<std::string> keys{"S1", "D1", "S2"};
  EXPECT_EQ(ini_getini_whole_keys(run.rt(), "Copy_Files", keys, kFile),
            (std::vector<std::string>{"PROGMAN.INI", "C:\\WINDOWS\\WIN.INI", "SYSTEM.INI"}));
  held.finish();
  EXPECT_EQ(drive.read(kHostFile), expected);
  EXPECT_EQ(drive.names_beginning("KTOSWD.new"), std::vector<std::string>{});
  // `held` is still in scope, but finish() has cleared the runtime's pointer to it, so this write
  // goes straight to the file and the destructor later has no work to do.
  ini_writeini_val(run.rt(), "Copy_Files", "S3", "A", kFile);
  EXPECT_NE(drive.read(kHostFile).value_or("").find("S3=A\r\n"), std::string::npos) << "after the hold, writes go to the file";
}

// Each moment someone may look at the file puts the held writes in place first:
// the file error and the common error dialogs, the program end, the end of the hold.
TEST(HeldSettingsFile, EveryDialogAndEveryEndPutTheWritesInPlace) {
  const std::vector<std::pair<const char*, std::function<void(Runtime&)>>> moments{
      {"file error", [](Runtime& rt) { ktomod1_file_error(rt, 70, "C:\\OTHER.INI"); }},
      {"common error", [](Runtime& rt) { ktomod1_common_err(rt, 61, 34, "ktomod1_process_selection"); }},
      {"program end", [](Runtime& rt) { EXPECT_THROW(ktomod1_end_program(rt), ProgramEnd); }},
      {"end of hold", [](Runtime&) {}}};
  for (const auto& [name, moment] : moments) {
    SCOPED_TRACE(name);
    testkit::TempDrive drive;
    testkit::ProgramRun run(drive, starter_flavor());
    // The same answers are typed for each moment, whichever dialog it opens; the test does not
    // check how many of them are used.
    run.script().type("yi");
    {
      HeldSettingsFile held(run.rt(), kFile);
      ini_writeini_val(run.rt(), "Copy_Files", "S1", "WIN.INI", kFile);
      moment(run.rt());
      // The last moment does nothing itself, so S1 is still only in memory at this point. The name
      // is wrapped in a string_view because comparing two char pointers would compare addresses.
      if (std::string_view(name) != "end of hold") {
        EXPECT_EQ(drive.read(kHostFile), "[COPY_FILES]\r\nS1=WIN.INI\r\n");
      }
      // Putting the lines in place does not end the hold but empties it, so this write starts from
      // the file's current lines, S1 included. The end of the block then writes S2 through the
      // destructor.
      ini_writeini_val(run.rt(), "Copy_Files", "S2", "SYSTEM.INI", kFile);
    }
    EXPECT_EQ(drive.read(kHostFile), "[COPY_FILES]\r\nS1=WIN.INI\r\nS2=SYSTEM.INI\r\n");
  }
}

// A rewrite that fails is reported as a write's and abandoned: the file keeps its
// content, no temporary file stays, and later writes start from the file.
TEST(HeldSettingsFile, AFailedPutInPlaceKeepsTheFileAsItWas) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  drive.write(kHostFile, kBeforeHeld);
  bool full = true;
  run.fs().set_fault_hook([&](dos::Op op, const std::string& host) -> std::optional<int> {
    if (full && op == dos::Op::Write && host == drive.host(first_temp_name("KTOSWD.new")).string()) return 61;
    return std::nullopt;
  });
  run.script().type("y");
  HeldSettingsFile held(run.rt(), kFile);
  ini_writeini_val(run.rt(), "Copy_Files", "S1", "WIN.INI", kFile);
  held.finish();
  EXPECT_TRUE(run.script().last_shows("Unable to access file: C:\\" + first_temp_name("KTOSWD.new")));
  EXPECT_EQ(drive.read(kHostFile), kBeforeHeld);
  EXPECT_EQ(drive.names_beginning("KTOSWD.new"), std::vector<std::string>{});
  full = false;
  // The hold has ended and its updates were dropped with the failure, so this write starts from
  // the file on disk; the expected text therefore holds S2 but no S1.
  ini_writeini_val(run.rt(), "Copy_Files", "S2", "SYSTEM.INI", kFile);
  EXPECT_EQ(drive.read(kHostFile), "; kept\r\n[Copy_Files]\r\nNUMBER=\r\nS2=SYSTEM.INI\r\n[Last]\r\nX=1\r\n");
}

TEST(ReadNumber, StopsWhereNoNumberCanContinue) {
  EXPECT_EQ(read_number(" \t\n-12.5e1z"), -125.0);
  EXPECT_EQ(read_number("1.2.3"), 1.2);
  // Without blanks and tabs the text is "-100.5E1P": the number ends before the P, and 100.5 times
  // 10 with the sign gives -1005.
  EXPECT_EQ(read_number("- 1 00 .5\tE 1P"), -1005.0);
  EXPECT_EQ(read_number("-"), 0.0);
  EXPECT_EQ(read_number("."), 0.0);
  // Hexadecimal is not understood: the digits end at the x, which leaves just the 0.
  EXPECT_EQ(read_number("0x10"), 0.0);
  // The halves go to the even neighbour, 0.5 down to 0 and 1.5 up to 2, and likewise -3.5 to -4.
  // This relies on the default floating-point rounding mode, which nearbyint follows.
  EXPECT_EQ(round_half_even(0.5), 0.0);
  EXPECT_EQ(round_half_even(1.5), 2.0);
  EXPECT_EQ(round_half_even(-3.5), -4.0);
  EXPECT_EQ(round_half_even(2.6), 3.0);
}

}  // namespace
}  // namespace common
