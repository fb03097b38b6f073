/*
 * Checks what the plan command prints and returns, running it through the same command entry as a
 * user would on a made-up DOS drive. Small helpers stack up the starting state: two
 * configurations, then a current one, then a cut-off switch, with extra settings appended to the
 * settings file. A table of cases pairs such a state with a target, the expected status and pieces
 * of the output, and compares the drive before and after the run. A second test covers a number
 * out of range and a wrong count of arguments.
 */
#include "setup/plan.h"

#include <gtest/gtest.h>

#include "setup/setup_fixture.h"

namespace setup {
namespace {

// Configurations 3 and 5, both saving C:\WINDOWS\*.INI (two files now). The
// file list of 5 takes one file back into C:\WINDOWS\, where it is present now,
// and one into C:\GAMES\, where it is not.
void two_configurations(SetupDrive& d) {
  ASSERT_EQ(d.run({"new", "3", "Office", "C:\\WINDOWS\\*.INI"}), kOk);
  ASSERT_EQ(d.run({"new", "5", "Games", "C:\\WINDOWS\\*.INI"}), kOk);
  // The copies come after both new commands, since new refuses a number whose saved copies are
  // still there.
  d.write("SWAPDESK/SWD5/WIN.INI", "saved");
  d.write("SWAPDESK/SWD5/GAME.CFG", "saved");
  // With the drive as it stands this gives 2 files back, 1 per folder in the order S1, S2, and a
  // replaced count of 1, as WIN.INI exists and GAME.CFG does not.
  d.write("SWAPDESK/FILES5.INI",
          "[COPY_FILES]\r\nS1=WIN.INI\r\nD1=C:\\WINDOWS\\WIN.INI\r\nS2=GAME.CFG\r\n"
          "D2=C:\\GAMES\\GAME.CFG\r\nNUMBER=2\r\n");
}

// Appends settings to the main settings file, whose one section is the setup's.
void add_settings(SetupDrive& d, const std::string& lines) {
  // Plain appending works as long as the added lines belong to that one section and end in a line
  // break, so that a second call starts on a new line.
  d.write("SWAPDESK/KTOSWD.INI", d.read("SWAPDESK/KTOSWD.INI").value_or("") + lines);
}

// SWD_CURRENT is written by hand because no swdsetup command sets it. The last user is left as it
// is and equals the current user, which the plan needs before it reports a save.
void current_3(SetupDrive& d) {
  two_configurations(d);
  add_settings(d, "SWD_CURRENT=3\r\n");
}

// The journal of a switch from 3 to 5 cut off in its restore.
void cut_switch_3_to_5(SetupDrive& d) {
  current_3(d);
  // The journal has to be written last: while it stands, run_command refuses commands that change
  // anything, new and set included. SWD_CURRENT still says 3, yet the plan takes 5 as current, the
  // configuration the completed switch ends in.
  d.write("SWAPDESK/SWDJRNL.INI", "[Switch_Journal]\r\nStep=Restore\r\nConfig=5\r\nSource=3\r\nPacked=0\r\n");
}

// A failed assertion leaves this helper but not its caller, so the case still runs on and reports
// its own mismatches too.
void set(SetupDrive& d, const char* n, const char* key, const char* value) {
  ASSERT_EQ(d.run({"set", n, key, value}), kOk);
}

// The reboot cases cover both sides of the decision. With no current configuration the source
// number is empty, so the leaving side reads the bare rebootfrom key instead of a numbered one.
TEST(SetupPlan, TellsWhatTheSwitchWouldDoAndWritesNothing) {
  struct Case {
    const char* what;
    // A plain function pointer takes the named helpers and the lambdas alike, provided the lambdas
    // capture nothing.
    void (*arrange)(SetupDrive&);
    const char* target;
    int status;
    // Neither the order of these pieces nor further output is checked.
    std::vector<std::string> lines;  // each found in the output
  } cases[] = {
      {"no current configuration", two_configurations, "5", kOk,
       {"No configuration is current: nothing is saved.\n",
        "Restore of configuration 5: 2 files back (1 to C:\\WINDOWS\\, 1 to C:\\GAMES\\); "
        "replaces 1 file present now.\n",
        "Reboot: none.\n", "The switch would go ahead.\n"}},
      {"current for another user",
       [](SetupDrive& d) { current_3(d); d.write("WINDOWS/SWDUSER.INI", "[SWDUSER]\r\nLast_User=BOB\r\n"); }, "5", kOk,
       {"SWDUSER is empty, but the last user was BOB: the starter sees no current configuration, so nothing is "
        "saved.\n"}},
      {"current saved as plain copies", current_3, "5", kOk,
       {"Current configuration: 3.\n", "Save: saves 2 files into C:\\SWAPDESK\\SWD3\\, as plain copies.\n"}},
      {"global include list counted",
       [](SetupDrive& d) {
         current_3(d);
         // The file must exist, as the plan counts files found and not patterns: 2 from
         // C:\WINDOWS\*.INI and this one make 3.
         d.write("AUTOEXEC.BAT", "@echo off\r\n");
         ASSERT_EQ(d.run({"include", "--global", "C:\\AUTOEXEC.BAT"}), kOk);
       },
       "5", kOk, {"Save: saves 3 files into C:\\SWAPDESK\\SWD3\\"}},
      {"the data directory's files left out",
       [](SetupDrive& d) {
         current_3(d);
         // The count is 2 from P1 plus 1 from P2. P2 is in small letters, so the data directory
         // must be recognised in that spelling too.
         d.write("SWAPDESK/INCL3.INI", "[INCLUDE]\r\nNumber=2\r\nP1=C:\\WINDOWS\\*.INI\r\nP2=c:\\swapdesk\\*.*\r\n");
         // The third entry leads into the data directory and is skipped, so NUMBER=3 still gives 2
         // files back.
         d.write("SWAPDESK/FILES5.INI",
                 "[COPY_FILES]\r\nS1=WIN.INI\r\nD1=C:\\WINDOWS\\WIN.INI\r\nS2=GAME.CFG\r\nD2=C:\\GAMES\\GAME.CFG\r\n"
                 "S3=KTOSWD.INI\r\nD3=C:\\SWAPDESK\\KTOSWD.INI\r\nNUMBER=3\r\n");
       },
       // Of C:\SWAPDESK\*.*, only DSWSTRT, a file like any other, counts.
       "5", kOk,
       {"Save: saves 3 files into C:\\SWAPDESK\\SWD3\\, as plain copies.\n",
        "Restore of configuration 5: 2 files back (1 to C:\\WINDOWS\\, 1 to C:\\GAMES\\); "}},
      {"sos 0", [](SetupDrive& d) { current_3(d); set(d, "3", "sos", "0"); }, "5", kOk,
       {"Save: none (sos3 is not 1).\n", "Restore of configuration 5: 2 files"}},
      {"sosprompt 1", [](SetupDrive& d) { current_3(d); set(d, "3", "sosprompt", "1"); }, "5", kOk,
       {"Save: asks \"Perform 'Save on Switch'?\" first; on Yes saves 2 files"}},
      {"compressed",
       [](SetupDrive& d) {
         current_3(d);
         add_settings(d, "Compress_Configs=1\r\n");
         // The unpacking text depends on this archive being present; Compress_Configs decides the
         // packing of the save.
         d.write("SWAPDESK/SWD5/SWD5.ZIP", "PK");
       },
       "5", kOk, {", packed into SWD3.ZIP.\n", ", unpacked from SWD5.ZIP first;"}},
      {"empty file list", [](SetupDrive& d) { two_configurations(d); add_settings(d, "SWD_CURRENT=5\r\n"); },
       "3", kOk, {"Restore of configuration 3: no file (its file list names none).\n"}},
      {"saved copies no file list names",
       [](SetupDrive& d) {
         current_3(d);
         // The list names WIN.INI, but the byte order mark before the section name keeps the entry
         // from being read, so the copies in SWD5 count as unlisted.
         d.write("SWAPDESK/FILES5.INI", "\xEF\xBB\xBF[COPY_FILES]\r\nS1=WIN.INI\r\nD1=C:\\WINDOWS\\WIN.INI\r\nNUMBER=1\r\n");
         d.write("SWAPDESK/SWD5/WIN.INI", "saved");
       },
       "5", kRefused, {"Refused: C:\\SWAPDESK\\FILES5.INI names no saved copy, so DSWSTRT refuses.\n"}},
      {"archivers missing",
       [](SetupDrive& d) {
         current_3(d);
         // Compression has to be on here: with it off and no archive for 5, the plan returns
         // before it looks for the archivers.
         add_settings(d, "Compress_Configs=1\r\nPkzip_Path=C:\\NOPE\\\r\n");
       },
       "5", kRefused,
       {"Refused: PKZIP.EXE is not in PKZIP_Path (C:\\NOPE\\), so DSWSTRT stops before it switches.\n"}},
      {"already current", [](SetupDrive& d) { two_configurations(d); add_settings(d, "SWD_CURRENT=5\r\n"); },
       "5", kOk, {"Configuration 5 is already the current one: nothing to do.\n"}},
      {"osgi on the target", [](SetupDrive& d) { current_3(d); set(d, "5", "osgi", "1"); }, "5", kRefused,
       {"Refused: configuration 5 is a Reload Groups only"}},
      {"not active", current_3, "7", kRefused,
       {"Refused: configuration 7 is not an Active configuration entry.\n"}},
      {"nothing active", [](SetupDrive&) {}, "5", kRefused, {"Refused: no configuration is active"}},
      {"reboot from", [](SetupDrive& d) { current_3(d); set(d, "3", "rebootfrom", "1"); }, "5", kOk,
       {"Reboot: starts REBOOT.COM without a question.\n"}},
      {"reboot from, asking",
       [](SetupDrive& d) { current_3(d); set(d, "3", "rebootfrom", "1"); set(d, "3", "rebootpromptfrom", "1"); },
       "5", kOk, {"Reboot: asks \"Do you wish to reboot DOS?\" first"}},
      {"reboot to, asking",
       [](SetupDrive& d) { current_3(d); set(d, "5", "rebootto", "1"); set(d, "5", "rebootpromptto", "1"); },
       "5", kOk, {"Reboot: asks \"Do you wish to reboot DOS?\" first"}},
      {"both reboot, only one asks",
       [](SetupDrive& d) {
         // The leaving side wants the question and the entering side does not; one such side is
         // enough to drop it.
         current_3(d);
         set(d, "3", "rebootfrom", "1");
         set(d, "3", "rebootpromptfrom", "1");
         set(d, "5", "rebootto", "1");
       },
       "5", kOk, {"Reboot: starts REBOOT.COM without a question.\n"}},
      {"question without a reboot", [](SetupDrive& d) { current_3(d); set(d, "5", "rebootpromptto", "1"); },
       "5", kOk, {"Reboot: none.\n"}},
      {"no current: the bare rebootfrom",
       [](SetupDrive& d) { two_configurations(d); add_settings(d, "rebootfrom=1\r\n"); }, "5", kOk,
       {"Reboot: starts REBOOT.COM without a question.\n"}},
      {"cut-off switch completed first", cut_switch_3_to_5, "3", kOk,
       {"First: a switch from configuration 3 to 5 was cut off: some Windows files are still 3's until DSWSTRT "
        "completes it when it next starts.\n",
        "Current configuration: 5.\n", "Restore of configuration 3: no file"}},
      {"cut-off switch to the target", cut_switch_3_to_5, "5", kOk,
       {"First: a switch from configuration 3 to 5", "Configuration 5 is already the current one: nothing to do.\n"}},
      {"password", [](SetupDrive& d) { current_3(d); ASSERT_EQ(d.run({"password", "5"}, "DEMO\nDEMO\n"), kOk); },
       "5", kOk, {"Password: configuration 5 has one; /5P does not ask for it, the selection screen does.\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetupDrive d;
    c.arrange(d);
    // Taken after the arrangement, so that a difference later can come from the plan alone.
    const auto before = d.state();
    EXPECT_EQ(d.run({"plan", c.target}), c.status);
    for (const std::string& line : c.lines) EXPECT_NE(d.out().find(line), std::string::npos) << d.out();
    EXPECT_EQ(d.state(), before);
  }
}

// A bad number is a refusal, while a wrong argument count is a usage error, for which run_command
// adds the usage line.
TEST(SetupPlan, RefusesABadNumberAndWantsOneArgument) {
  SetupDrive d;
  two_configurations(d);
  EXPECT_EQ(d.run({"plan", "100"}), kRefused);
  EXPECT_NE(d.err().find("\"100\" is not a configuration number"), std::string::npos);
  EXPECT_EQ(d.run({"plan"}), kUsage);
  EXPECT_EQ(d.run({"plan", "3", "5"}), kUsage);
  EXPECT_NE(d.err().find("usage: swdsetup plan T"), std::string::npos);
}

}  // namespace
}  // namespace setup
