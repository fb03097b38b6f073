// The starter run whole, in-process, on a temporary drive: the environment
// checks, the data directory, the user record, the silent ends and the command
// strings with what each selects or refuses.
#include <string>

#include <gtest/gtest.h>

#include "starter/starter_testing.h"

namespace starter {
namespace {

using testing::Drive;
using testing::Session;

// The configuration directory of each of these, and a global include list that
// saves C:\WINDOWS\WIN.INI with every configuration.
void prepare_dirs(const Drive& drive, std::initializer_list<int> configs) {
  // A WIN.INI turning up in one of these directories is how the tests tell which configuration was
  // saved.
  for (int n : configs) std::filesystem::create_directories(drive.host("SWD/SWD" + std::to_string(n)));
  drive.write("SWD/INCLGLBL.INI", "[INCLUDE]\r\nNumber=1\r\nP1=C:\\WINDOWS\\WIN.INI\r\n");
}

// Active configurations 0, 2, 4, 5 and 12, each with a password ("AB").
void prepare_configs(const Drive& drive) {
  const std::string pwd = testing::scrambled("AB", 5);
  // No SWD_CURRENT is written, so a run starts with no current configuration, and a setting still
  // empty afterwards proves that no switch took place.
  drive.setup({"Active0=-1", "Active2=-1", "Active4=-1", "Active5=-1", "Active12=-1", "pwd0=" + pwd,
               "pwd2=" + pwd, "pwd4=" + pwd, "pwd5=" + pwd, "pwd12=" + pwd});
  prepare_dirs(drive, {0, 2, 4, 5, 12});
}

TEST(StarterEnvironment, RefusesMissingOrInvalidDirectories) {
  struct Case {
    const char* variable;
    const char* value;  // nullptr: unset
    const char* message;
  } cases[] = {
      {"SWDWINPATH", nullptr,
       "SWDWINPATH not SET.  You must issue a SET SWDWINPATH=????, where ???? is the path for Windows, "
       "including drive."},
      {"SWDWINPATH", "C:\\NOWIN",
       "SWDWINPATH: C:\\NOWIN\\, not valid.  You must specify the path for Windows, including drive."},
      {"SWDWINPATH", "C:\\EMPTY\\",
       "SWDWINPATH: C:\\EMPTY\\, not valid.  You must specify the path for Windows, including drive."},
      {"SWDWINPATH", "Q:\\WINDOWS",
       "SWDWINPATH: Q:\\WINDOWS\\, not valid.  You must specify the path for Windows, including drive."},
      {"SWDPATH", nullptr,
       "SWDPATH not SET.  You must issue a SET SWDPATH=????, where ???? is the path for SWD, including "
       "drive."},
      {"SWDPATH", "C:\\SUBONLY",
       "SWDPATH: C:\\SUBONLY\\, not valid.  You must specify the path for SWD, including drive."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Drive drive;
    // SUBONLY exists and is not empty, but a subdirectory and a dot file are not enough to make it
    // valid.
    drive.write("SUBONLY/INNER/FILE.TXT", "x");
    drive.write("SUBONLY/.hidden", "x");
    std::filesystem::create_directories(drive.host("EMPTY"));
    if (c.value == nullptr) {
      drive.env().unset(c.variable);
    } else {
      drive.env().set(c.variable, c.value);
    }
    Session run(drive, "");
    EXPECT_EQ(run.run("").status, 1);
    EXPECT_EQ(run.err(), std::string(c.message) + "\n");
    EXPECT_FALSE(drive.read("WINDOWS/SWDUSER.INI")) << "nothing is read or written before the checks";
  }
}

// 256 and -1 lie just outside the range at either end, and 4x shows that digits followed by
// something else are not cut down to 4.
TEST(StarterEnvironment, RefusesBadPasswordConstants) {
  for (const char* value : {"256", "-1", "4x", "1000"}) {
    Drive drive;
    prepare_configs(drive);
    drive.env().set("SWDPWDBIAS", value);
    Session run(drive, "");
    // Configuration 5 is active and has its directory, so the refusal comes from the constant and
    // not from the command.
    EXPECT_EQ(run.run("/5P").status, 1);
    EXPECT_EQ(run.err(), "SWDPWDBIAS: " + std::string(value) +
                             ", not valid.  It must be a whole number from 0 to 255.\n");
  }
}

TEST(StarterDataDir, CreatesTheMissingDirectoriesAndReadsSettingsThere) {
  Drive drive;
  drive.write("DATA/KEEP.TXT", "x");
  drive.env().set("SWDDATAPATH", "C:\\DATA\\SWD\\NEW");
  Session run(drive, "");
  // No settings there yet: nothing active, which a mistyped path shows at once.
  EXPECT_EQ(run.run("/5P").status, 1);
  // Writing KEEP.TXT made only DATA, so the run had to create two levels, SWD and then NEW.
  EXPECT_TRUE(std::filesystem::is_directory(drive.host("DATA/SWD/NEW")));
  EXPECT_EQ(run.state().data_path, "C:\\DATA\\SWD\\NEW\\");
  EXPECT_EQ(run.state().settings_path, "C:\\DATA\\SWD\\NEW\\KTOSWD.INI");
  // The current directory is kept per drive, without the drive letter and without the closing
  // backslash that data_path carries.
  EXPECT_EQ(run.rt().fs.current_dir('C'), "\\DATA\\SWD\\NEW");
  EXPECT_EQ(run.err(), "DSWSTRT: no configuration is active in C:\\DATA\\SWD\\NEW\\KTOSWD.INI\n");
}

TEST(StarterDataDir, ADriveRelativePathIsInTheDrivesCurrentDirectory) {
  Drive drive;
  Session run(drive, "");
  // This has to come before the run, because C:DATA2 has no backslash after the colon and is
  // resolved against the current directory, giving C:\WINDOWS\DATA2.
  run.rt().fs.change_dir("C:\\WINDOWS");
  drive.env().set("SWDDATAPATH", "C:DATA2");
  run.run("/5P");
  EXPECT_TRUE(std::filesystem::is_directory(drive.host("WINDOWS/DATA2")));
  // ATA2 is what would appear if the first three characters were cut off as though they were
  // always "C:\".
  EXPECT_FALSE(std::filesystem::exists(drive.host("ATA2")));
  EXPECT_EQ(run.state().settings_path, "C:\\WINDOWS\\DATA2\\KTOSWD.INI");
}

TEST(StarterDataDir, ReportsADirectoryThatCannotBeCreated) {
  Drive drive;
  drive.write("DATA/FILE", "a file where a directory is wanted");
  drive.env().set("SWDDATAPATH", "C:\\DATA\\FILE\\SUB");
  Session run(drive, "");
  EXPECT_EQ(run.run("").status, 1);
  // rfind with position 0 tests for a prefix. The error code between this part and the next is
  // left unchecked.
  EXPECT_EQ(run.err().rfind("An unexpected error has occurred in DSWSTRT 7.2.  Error code = ", 0), 0u) << run.err();
  EXPECT_NE(run.err().find(".  Unable to create the SWD Data directory.  The program will now end.\n"),
            std::string::npos)
      << run.err();
}

TEST(StarterUser, ADifferentUserStartsWithoutACurrentConfiguration) {
  Drive drive;
  drive.setup({"Active12=-1", "Active3=-1", "SWD_CURRENT=12"});
  drive.write("WINDOWS/SWDUSER.INI", "[SWDUSER]\r\nLast_User=ann\r\n");
  drive.env().set("SWDUSER", "Ann");  // case counts
  {
    // The inner block ends the first Session before a second one opens on the same drive. "x"
    // leaves the selection screen, so nothing is switched and SWD_CURRENT=12 stays in the settings
    // for the later run.
    Session run(drive, "x\n");
    run.run("");
    EXPECT_EQ(run.state().current_config, -1);
    EXPECT_EQ(run.state().page, 0);
    EXPECT_EQ(run.out().substr(0, 6), "0. Thi") << run.out();
  }
  EXPECT_NE(drive.read("WINDOWS/SWDUSER.INI")->find("LAST_USER=Ann\r\n"), std::string::npos);
  // The same user on the next run finds configuration 12 current, on page 1.
  Session again(drive, "x\n");
  again.run("");
  EXPECT_EQ(again.state().current_config, 12);
  EXPECT_EQ(again.state().page, 1);
}

TEST(StarterUser, ACurrentNumberOutside0To99NamesNoConfiguration) {
  // 100 is the first number past the range and 32767 the largest signed 16-bit value. Both must
  // count as no current configuration, which opens page 0.
  for (const char* current : {"SWD_CURRENT=100", "SWD_CURRENT=32767"}) {
    SCOPED_TRACE(current);
    Drive drive;
    drive.setup({"Active1=-1", "SWD1_TXT=Office", current});
    Session run(drive, "x\n");
    EXPECT_EQ(run.run("").status, 0);
    EXPECT_EQ(run.state().current_config, -1);
    EXPECT_EQ(run.err(), "") << "no error report";
    EXPECT_EQ(run.out().substr(0, run.out().find("2. ")), "0. This entry is NOT being used.\n1. Office\n");
  }
}

TEST(StarterNoActiveConfiguration, NoActiveSumBelowZeroEndsWithStatus1AndSaysSoWithoutATerminal) {
  // The sums are 0 for the empty list, 1 + -1 = 0, and 0. The middle case matters most: Active4=-1
  // is there, yet the sum is not below zero, so the run ends as if nothing were active.
  for (auto lines : {std::initializer_list<std::string_view>{}, {"Active3=1", "Active4=-1"}, {"Active3=0"}}) {
    Drive drive;
    drive.setup(lines);
    drive.env().set("SWDUSER", "bob");
    Session run(drive, "");
    EXPECT_EQ(run.run("/3P").status, 1);
    EXPECT_EQ(run.err(), "DSWSTRT: no configuration is active in C:\\SWD\\KTOSWD.INI\n");
    EXPECT_EQ(run.out(), "");
    // The user is recorded even though the run ends without a switch.
    EXPECT_NE(drive.read("WINDOWS/SWDUSER.INI")->find("LAST_USER=bob"), std::string::npos);
    EXPECT_FALSE(run.starter().opening->loaded()) << "the end removes the splash";
  }
}

TEST(StarterNoActiveConfiguration, OnTheScreenTheEndIsSilentButStillStatus1) {
  Drive drive;
  drive.setup({"Active3=0"});
  Session run(drive);  // no keys: a message box would find the script exhausted
  EXPECT_EQ(run.run("").status, 1);
  // Nothing but line breaks means that the screen was left blank.
  EXPECT_EQ(run.script().snapshot_text(), std::string(24, '\n'));
}

// One command string and its outcome. current and saved are separate because S makes a
// configuration current and also stores WIN.INI in its directory, while P only makes it current:
// /12S gives 12 and 12, /2.5P gives 2 and -1.
struct CommandCase {
  const char* tail;
  int status;
  const char* err;      // standard error, exactly
  int current;          // SWD_CURRENT afterwards; -1 none written
  int saved;            // the configuration whose directory received WIN.INI, or -1
};

// googletest finds this overload through the namespace of CommandCase and prints the command
// string in failures instead of the struct's raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << '"' << c.tail << '"'; }

class StarterCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(StarterCommand, SelectsOrRefuses) {
  const CommandCase& c = GetParam();
  Drive drive;
  prepare_configs(drive);
  // A wrong password for the letters that ask for one; then the end of input cancels.
  Session run(drive, "WRONG\n");
  EXPECT_EQ(run.run(c.tail).status, c.status);
  EXPECT_EQ(run.err(), c.err);
  EXPECT_EQ(run.out(), "") << "a command string shows no selection rows";
  const std::string current = run.setting(common::catalog::kSwdCurrent);
  // The setting reads as empty when it was never written, which is what -1 stands for in the
  // table.
  EXPECT_EQ(current, c.current == -1 ? "" : std::to_string(c.current));
  // All five directories are checked, so a save into the wrong one fails too. With saved at -1 no
  // number matches and none may hold the file.
  for (int n : {0, 2, 4, 5, 12}) {
    const bool saved = drive.read("SWD/SWD" + std::to_string(n) + "/WIN.INI").has_value();
    EXPECT_EQ(saved, n == c.saved) << "configuration " << n;
  }
}

// Named by the command string, its letters and digits kept and each other
// character spelt out.
std::string command_name(const ::testing::TestParamInfo<CommandCase>& info) {
  // googletest does not accept slashes, blanks or points in a test name and wants each name
  // unique. "   /12s" becomes BlankBlankBlankSlash12s. A table row with another special character
  // needs its own case here.
  std::string name;
  for (const char c : std::string_view(info.param.tail)) {
    switch (c) {
      case '/': name += "Slash"; break;
      case '-': name += "Minus"; break;
      case '.': name += "Point"; break;
      case ' ': name += "Blank"; break;
      default: name += c;
    }
  }
  return name;
}

constexpr const char* kTwoMoreTries = "Invalid password entered.  You get two more trys.\n";

INSTANTIATE_TEST_SUITE_P(
    Table, StarterCommand,
    ::testing::Values(
        CommandCase{"/12S", 0, "", 12, 12}, CommandCase{"-12S", 0, "", 12, 12},
        CommandCase{"x12S", 0, "", 12, 12}, CommandCase{"/12s", 0, "", 12, 12},
        CommandCase{"   /12s", 0, "", 12, 12}, CommandCase{"12S", 0, "", 2, 2},
        CommandCase{"/S", 0, "", 0, 0}, CommandCase{"/5", 1, kTwoMoreTries, -1, -1},
        CommandCase{"/12S ", 1, kTwoMoreTries, -1, -1}, CommandCase{"/2.5P", 0, "", 2, -1},
        CommandCase{"/3.5P", 0, "", 4, -1}, CommandCase{"/4.5E0P", 0, "", 4, -1},
        // The number stops at the first character that cannot continue it.
        CommandCase{"/2 5P", 0, "", 2, -1}, CommandCase{"/- 5P", 0, "", 0, -1},
        CommandCase{"/ 4.5 P", 0, "", 4, -1},
        CommandCase{"/1 2P", 1,
                    "Unable to do a Restore as configuration 1 is not an Active configuration entry.  Use "
                    "VOZIZED to make it active configuration, processing stopped.\n",
                    -1, -1},
        CommandCase{"/100P", 1, "Improper command string (/100P) passed to DSWSTRT, processing stopped.\n", -1, -1},
        CommandCase{"/-1P", 1, "Improper command string (/-1P) passed to DSWSTRT, processing stopped.\n", -1, -1},
        CommandCase{"/99999P", 1, "Improper command string (/99999P) passed to DSWSTRT, processing stopped.\n", -1, -1},
        CommandCase{"/R", 1, "Improper command string (/R) passed to DSWSTRT, processing stopped.\n", -1, -1},
        CommandCase{"s", 1, "Improper command string (S) passed to DSWSTRT, processing stopped.\n", -1, -1},
        CommandCase{"/3p", 1,
                    "Unable to do a Restore as configuration 3 is not an Active configuration entry.  Use "
                    "VOZIZED to make it active configuration, processing stopped.\n",
                    -1, -1}),
    command_name);

// A command string of 10 000 characters: refused with the rule's message, in any
// of its forms (a huge number, no number), or run when the length is blanks in front.
TEST(StarterCommandLength, TenThousandCharactersAreRefusedOrRun) {
  // Each tail is exactly 10 000 characters: 1 + 9998 + 1, 1 + 9999, and 9997 + 3. The x's contain
  // no number, which reads as 0, and configuration 0 is not active here.
  struct Case {
    std::string tail;
    std::string message;  // the start of standard error; empty: none, status 0
  } cases[] = {
      {"/" + std::string(9998, '9') + "P", "Improper command string (/" + std::string(9998, '9') + "P)"},
      {"/" + std::string(9999, 'x'), "Unable to do a Restore as configuration 0 is not an Active configuration entry"},
      {std::string(9997, ' ') + "/2P", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail.substr(0, 20));
    Drive drive;
    drive.setup({"Active1=-1", "Active2=-1", "SWD_CURRENT=2"});
    Session run(drive, "");
    const common::ProgramEnd end = run.run(c.tail);
    if (c.message.empty()) {
      EXPECT_EQ(end.status, 0) << "configuration 2 is in place already";
      EXPECT_EQ(run.err(), "");
    } else {
      EXPECT_EQ(end.status, 1);
      // Only the start is compared, so position 0 is required; the output on failure is cut to 200
      // characters because the message can repeat the whole command.
      EXPECT_EQ(run.err().find(c.message), 0u) << run.err().substr(0, 200);
    }
  }
}

TEST(StarterCommandCurrent, CurrentConfigurationEndsSilentlyUnlessSavedOrRestored) {
  struct Case {
    const char* tail;
    bool saved;
  } cases[] = {{"/7P", false}, {"/7S", true}, {"/3R", false}};
  // S still stores WIN.INI when the configuration is already current, but P has nothing to do. /3R
  // ends with 7 selected although 3 is not even active; in the command table, where no
  // configuration is current, /R is refused as improper.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    Drive drive;
    drive.setup({"Active7=-1", "SWD_CURRENT=7", "sos7=0"});
    prepare_dirs(drive, {7});
    Session run(drive, "");
    EXPECT_EQ(run.run(c.tail).status, 0);
    EXPECT_EQ(run.err(), "");
    EXPECT_EQ(run.state().selected_config, 7);
    EXPECT_EQ(drive.read("SWD/SWD7/WIN.INI").has_value(), c.saved);
  }
}

// The refusal does not depend on the letter: even S gets the message that speaks of a Restore.
TEST(StarterCommandRefusal, ReloadGroupsOnlyIsRefusedForEveryLetter) {
  for (const char* tail : {"/4S", "/4P", "/4"}) {
    Drive drive;
    drive.setup({"Active4=-1", "osgi4=1"});
    Session run(drive, "");
    EXPECT_EQ(run.run(tail).status, 1);
    EXPECT_EQ(run.err(),
              "Unable to do a Restore as configuration 4 is a Reload Groups only.  This configuration can "
              "only be restored from Windows (ZADADOR or VOROVAZO), processing stopped.\n");
  }
}

TEST(StarterLineMode, TheSelectionScreenWritesItsRowsAndExitEnds) {
  Drive drive;
  drive.setup({"Active1=-1", "SWD1_TXT=Office", "Active12=-1", "visible12=1"});
  Session run(drive, "p1\nx\n");
  EXPECT_EQ(run.run("").status, 0);
  const std::string out = run.out();
  EXPECT_EQ(out.substr(0, out.find("2. ")), "0. This entry is NOT being used.\n1. Office\n");
  // Row 12 is active but has no text, so it shows an empty name rather than the "NOT being used"
  // line. Finding it at all proves that p1 turned the page.
  EXPECT_NE(out.find("12. \n13. This entry is NOT being used.\n"), std::string::npos) << out;
}

TEST(StarterLineMode, AWholeNumberPicksThatConfigurationOnItsPage) {
  struct Case {
    const char* input;  // then the end of input cancels the password
    int selected;
  } cases[] = {
      {"0\n", 0},        {"9\n", 9},       {"12\n", 12}, {" 32 \n", 32}, {"99\n", 99},
      {"100\n9\n", 9},   // 100 names nothing and is passed over
      {"p1\n9\n", 9},    // the number itself, whatever page is shown
      {"p9\n91\n", 91},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Drive drive;
    // The equals sign is part of this string so that it can be joined straight to each pwdN key
    // below.
    const std::string pwd = "=" + testing::scrambled("AB", 5);
    drive.setup({"Active0=-1", "Active9=-1", "Active12=-1", "Active32=-1", "Active91=-1", "Active99=-1",
                 "pwd0" + pwd, "pwd9" + pwd, "pwd12" + pwd, "pwd32" + pwd, "pwd91" + pwd, "pwd99" + pwd});
    Session run(drive, c.input);
    // The input runs out at the password question, which cancels it, and then ends the screen as
    // Exit does, hence status 0 with the number still selected.
    EXPECT_EQ(run.run("").status, 0);
    EXPECT_EQ(run.state().selected_config, c.selected);
    // Integer division gives the page: 32 is on page 3 and 91 on page 9. In the "p1" case, picking
    // 9 must lead back to page 0.
    EXPECT_EQ(run.state().page, c.selected / 10);
    EXPECT_EQ(run.err(), "") << "nothing refused";
    EXPECT_NE(run.out().find(std::to_string(c.selected) + ". \n"), std::string::npos) << "its page's rows";
  }
}

TEST(StarterLineMode, AMessageBoxTakesOneLineAndTheScreenTheNext) {
  Drive drive;
  drive.setup({"Active3=-1", "osgi3=1"});
  // "y" names no button of the OK box but answers it; "p1" is the screen's again.
  Session run(drive, "3\ny\np1\nx\n");
  EXPECT_EQ(run.run("").status, 0);
  // Page 1 shows that the box consumed only "y"; had it swallowed "p1" as well, the page would
  // still be 0.
  EXPECT_EQ(run.state().page, 1);
  EXPECT_NE(run.out().find("\n10. This entry is NOT being used.\n"), std::string::npos) << run.out();
  EXPECT_EQ(run.err(),
            "Unable to do a Restore as selected configuration is a Reload Groups only.  This configuration can "
            "only be restored from Windows (ZADADOR or VOROVAZO).\nSelected configuration is a Reload Groups only\n");
}

TEST(StarterLineMode, AccessDeniedEndsWithStatus1) {
  struct Case {
    const char* tail;
    const char* input;
  } cases[] = {{"", "2\nA\nB\nC\nx\n"}, {"/2", "A\nB\nC\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    Drive drive;
    prepare_configs(drive);
    Session run(drive, c.input);
    // The status stays 1 in the first case too, although that run is left through Exit, which
    // otherwise gives 0.
    EXPECT_EQ(run.run(c.tail).status, 1);
    EXPECT_NE(run.err().find("Invalid password entered, ACCESS DENIED.\n"), std::string::npos) << run.err();
    EXPECT_EQ(run.setting(common::catalog::kSwdCurrent), "") << "no switch";
  }
}

TEST(StarterLineMode, EndOfInputIsExit) {
  struct Case {
    const char* current;  // SWD_CURRENT
    int status;
  } cases[] = {
      {"SWD_CURRENT=-1", 0},
      {"SWD_CURRENT=3", 0},  // no password is asked for the current configuration
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    Drive drive;
    drive.setup({"Active3=-1", "pwd3=" + testing::scrambled("AB", 5), c.current});
    Session run(drive, "");
    EXPECT_EQ(run.run("").status, c.status);
    EXPECT_EQ(run.err(), "");
    // The selection form must be gone at the end, so running out of input closes it instead of
    // leaving it open.
    EXPECT_FALSE(run.ktomain().loaded());
  }
}

}  // namespace
}  // namespace starter
