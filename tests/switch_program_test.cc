// The configuration switch run whole, in-process, on a temporary drive in line
// mode: the choice of the path, the save with its file list, the group files, the
// restore, the reboot decision, the archive steps as command lines, and the
// failures of single files.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <zip.h>

#include <gtest/gtest.h>

#include "starter/starter_testing.h"

namespace starter {
namespace {

using testing::Drive;
using testing::Session;
using testkit::RecordingRunner;

// The two contents tell the directions of a copy apart. lay_out does not write WINDOWS/WIN.INI, so
// the drive itself brings it, holding kWinIni. A copy in SWD3 equal to kWinIni therefore shows
// that the present file was saved, and a Windows file equal to kSavedWinIni shows that
// configuration 5's copy was put in place.
constexpr std::string_view kWinIni = "[windows]\r\n";
constexpr std::string_view kSavedWinIni = "[windows]\r\nsaved=5\r\n";

// Configurations 3 (current) and 5, active and with their directories, and the
// given lines of the main settings file before them (the first of two equal keys
// counts); every configuration saves C:\WINDOWS\WIN.INI, and configuration 5
// holds its saved copy.
void lay_out(const Drive& drive, const std::vector<std::string>& setup = {}) {
  std::string settings = "[Swapdesk_Setup]\r\n";
  for (const std::string& line : setup) settings += line + "\r\n";
  // Because the first of two equal keys counts, a test changes a default by passing the key in
  // `setup`: with "SWD_CURRENT=5" the file holds both 5 and, further down, 3, and configuration 5
  // is current.
  drive.write("SWD/KTOSWD.INI", settings + "Active3=-1\r\nActive4=-1\r\nActive5=-1\r\nSWD_CURRENT=3\r\n");
  drive.write("SWD/INCLGLBL.INI", "[INCLUDE]\r\nNumber=1\r\nP1=C:\\WINDOWS\\WIN.INI\r\n");
  // The directory starts empty, so anything found in it after a run came from that run's save. It
  // has to exist beforehand, since the starter creates none and would report each file of the save
  // with "Path not found".
  std::filesystem::create_directories(drive.host("SWD/SWD3"));
  drive.write("SWD/SWD5/WIN.INI", kSavedWinIni);
  drive.write("SWD/FILES5.INI", "[Copy_Files]\r\nNumber=1\r\nS1=WIN.INI\r\nD1=C:\\WINDOWS\\WIN.INI\r\n");
}

// A group file whose title is stored at `offset`.
std::string group_file(std::string_view title, unsigned offset = 40) {
  // The title offset is stored as 16 bits, low byte first, in bytes 22 and 23: 300 is 0x012C and
  // becomes 2C 01. `offset` must be at least 24, or the two bytes would lie outside the filler.
  std::string bytes(offset, 'x');
  bytes[22] = static_cast<char>(offset & 0xFF);
  bytes[23] = static_cast<char>(offset >> 8);
  // The NUL ends the title and "tail" stands behind it, so a reader that runs past the NUL would
  // show up in the title. The NUL is added as a string of length one, because a "\0" literal
  // appended as a C string adds nothing.
  return bytes + std::string(title) + std::string(1, '\0') + "tail";
}

// Entry k of a file list as a save writes it, for the file `name` of `dir`.
std::string entry(int k, std::string_view name, std::string_view dir) {
  // For example, entry(2, "A.INI", "C:\\WINDOWS") gives the lines S2=A.INI and
  // D2=C:\WINDOWS\A.INI.
  const std::string n = std::to_string(k);
  return "S" + n + "=" + std::string(name) + "\r\nD" + n + "=" + std::string(dir) + "\\" + std::string(name) + "\r\n";
}

TEST(SwitchPath, SaveOnSwitchAndItsQuestion) {
  const std::string question =
      "[Perform 'Save on Switch'?]\nDo you wish to save the current configuration before switching to the "
      "new configuration?\n";
  // Without a key the save happens, and sos3 turns it off with 0 as well as with -1. With
  // sosprompt3=1 the answer decides, and a No drops just the save: the switch to configuration 5
  // still goes through in every case.
  struct Case {
    const char* setup;  // nullptr: none
    const char* input;
    bool saved;
  } cases[] = {
      {nullptr, "", true},           {"sos3=0", "", false},         {"sos3=-1", "", false},
      {"sosprompt3=1", "n\n", false}, {"sosprompt3=1", "y\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup ? c.setup : "no key");
    Drive drive;
    lay_out(drive, c.setup ? std::vector<std::string>{c.setup} : std::vector<std::string>{});
    RecordingRunner runner;
    Session run(drive, c.input, &runner);
    EXPECT_EQ(run.run("/5P").status, 0);
    EXPECT_EQ(run.setting("SWD_CURRENT"), "5");
    EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), kSavedWinIni) << "configuration 5 is restored";
    // lay_out leaves SWD3 empty and writes no FILES3.INI, so the copy and the list can both serve
    // as signs of a save.
    EXPECT_EQ(drive.read("SWD/SWD3/WIN.INI").has_value(), c.saved);
    EXPECT_EQ(drive.read("SWD/FILES3.INI").has_value(), c.saved);
    // A string_view must not be built from a null pointer, so the case without a key is turned
    // into an empty string before the comparison.
    EXPECT_EQ(run.err(), std::string_view(c.setup ? c.setup : "") == "sosprompt3=1" ? question : "");
    EXPECT_TRUE(runner.lines.empty()) << "compression is off";
  }
}

TEST(SwitchPath, WithoutCurrentConfigurationOnlyRestores) {
  Drive drive;
  lay_out(drive);
  // This replaces the settings of lay_out with ones that have no SWD_CURRENT. There is then no
  // configuration to save from, although configuration 3's directory is still there to take a
  // save.
  drive.write("SWD/KTOSWD.INI", "[Swapdesk_Setup]\r\nActive5=-1\r\n");
  RecordingRunner runner;
  Session run(drive, "", &runner);
  EXPECT_EQ(run.run("/5P").status, 0);
  EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), kSavedWinIni);
  EXPECT_FALSE(drive.read("SWD/FILES3.INI"));
  EXPECT_EQ(run.setting("SWD_CURRENT"), "5");
}

TEST(SwitchPath, LetterSSavesOnlyAndLetterRRestoresOnly) {
  Drive drive;
  // The first line makes 5 the current configuration, so /3S names a configuration other than the
  // current one. The reboot keys fit a move from 5 to 3, so it is the letter S that keeps the
  // first run from rebooting.
  lay_out(drive, {"SWD_CURRENT=5", "rebootto3=1", "rebootfrom5=1"});
  drive.write("SWD/FILES3.INI", "[Copy_Files]\r\nNumber=1\r\nS1=WIN.INI\r\nD1=C:\\WINDOWS\\WIN.INI\r\n");
  drive.write("SWD/SWD3/WIN.INI", "old copy");
  RecordingRunner runner;
  {
    // The block ends the first session before the second one opens on the same drive. What passes
    // between them is what lies on the drive, such as the new SWD_CURRENT.
    Session run(drive, "", &runner);
    const common::ProgramEnd end = run.run("/3S");
    EXPECT_EQ(end.status, 0);
    EXPECT_FALSE(end.exec) << "a save never reboots";
    EXPECT_EQ(run.setting("SWD_CURRENT"), "3");
    EXPECT_EQ(drive.read("SWD/SWD3/WIN.INI"), kWinIni) << "the present file is saved";
    EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), kWinIni) << "and nothing is restored";
  }
  // Configuration 3 is current now; R puts its saved copy back without saving.
  drive.write("SWD/SWD3/WIN.INI", "edited copy");
  Session run(drive, "", &runner);
  EXPECT_FALSE(run.run("/3R").exec) << "rebootfrom5 has no say without a source configuration";
  EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), "edited copy");
  // A save before the restore would have written the present Windows file over "edited copy", and
  // both files would then read as kWinIni.
  EXPECT_EQ(drive.read("SWD/SWD3/WIN.INI"), "edited copy");
  EXPECT_EQ(run.setting("SWD_CURRENT"), "3");
}

TEST(SwitchSave, FileListOrderAndTheGroupLineFilter) {
  Drive drive;
  lay_out(drive, {"osgi3=1"});
  drive.write("WINDOWS/PROGMAN.INI", "[Settings]\r\nStartup=Main\r\n[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\n");
  drive.write("WINDOWS/A.INI", "a");
  drive.write("WINDOWS/B.INI", "b");
  drive.write("APPS/ONE.DAT", "1");
  drive.write("APPS/TWO.DAT", "2");
  drive.write("APPS/.HIDDEN.DAT", "h");
  // A directory and a file with a leading dot both match *.DAT, and both must stay out of the list
  // and out of the saved copies.
  std::filesystem::create_directories(drive.host("APPS/SUB.DAT"));
  drive.write("SWD/SWD3/STALE.TXT", "from the last save");
  // The old list uses number 9, which the new list reaches too, so a leftover S9 line would
  // collide with the new entry 9.
  drive.write("SWD/FILES3.INI", "[Copy_Files]\r\nNumber=9\r\nS9=STALE.TXT\r\n");
  drive.write("SWD/INCLGLBL.INI", "[INCLUDE]\r\nNumber=2\r\nP1=C:\\WINDOWS\\A.INI\r\nP2=C:\\WINDOWS\\B.INI\r\n");
  // The own entries are also taken from the last down: P3 gives entries 3 and 4, then P1 gives 5
  // to 9 in name order. With the two global ones that makes 2 + 2 + 5 = 9. A.INI and B.INI are
  // listed twice, since a file named by both lists is not merged into one entry.
  drive.write("SWD/INCL3.INI",
              "[INCLUDE]\r\nNumber=4\r\nP1=C:\\WINDOWS\\*.INI\r\nP2=C:\\NOWHERE\\*.*\r\nP3=C:\\APPS\\*.DAT\r\n");
  RecordingRunner runner;
  Session run(drive, "", &runner);
  EXPECT_EQ(run.run("/5P").status, 0);
  // Global entries from the last down, then the own ones; P4 is empty and P2
  // names no directory: both list nothing.
  EXPECT_EQ(drive.read("SWD/FILES3.INI"),
            "[COPY_FILES]\r\n" + entry(1, "B.INI", "C:\\WINDOWS") + entry(2, "A.INI", "C:\\WINDOWS") +
                entry(3, "ONE.DAT", "C:\\APPS") + entry(4, "TWO.DAT", "C:\\APPS") +
                entry(5, "A.INI", "C:\\WINDOWS") + entry(6, "B.INI", "C:\\WINDOWS") +
                entry(7, "PROGMAN.INI", "C:\\WINDOWS") + entry(8, "SWDUSER.INI", "C:\\WINDOWS") +
                entry(9, "WIN.INI", "C:\\WINDOWS") + "NUMBER=9\r\n");
  // With osgi3=1 the saved copy loses its Group1 line but keeps the [Groups] heading and the other
  // sections.
  EXPECT_EQ(drive.read("SWD/SWD3/PROGMAN.INI"), "[Settings]\r\nStartup=Main\r\n[Groups]\r\n");
  EXPECT_EQ(drive.read("SWD/SWD3/A.INI"), "a");
  EXPECT_EQ(drive.read("SWD/SWD3/WIN.INI"), kWinIni);
  EXPECT_FALSE(drive.read("SWD/SWD3/STALE.TXT")) << "the directory is emptied first";
  EXPECT_FALSE(drive.read("SWD/SWD3/.HIDDEN.DAT"));
}

TEST(SwitchSave, GroupFilesWithMissesAndTheEndOfTheScan) {
  Drive drive;
  lay_out(drive);
  std::string groups = "[Groups]\r\n";
  // The numbers leave gaps on purpose: group6 has no key and group5 gets an empty one below, and
  // the scan must pass over both to reach group7. Group17 lies beyond the end of the scan.
  for (int g : {1, 2, 3, 4, 7, 17}) groups += "group" + std::to_string(g) + "=C:\\WINDOWS\\G" + std::to_string(g) + ".GRP\r\n";
  drive.write("WINDOWS/PROGMAN.INI", groups + "group5=\r\n");
  // An offset above 255 needs the high byte as well, so a reader that takes just byte 22 would
  // look for the title at 44 instead of 300.
  drive.write("WINDOWS/G1.GRP", group_file("Main", 300));
  drive.write("WINDOWS/G2.GRP", std::string(20, 'x'));  // too short for the title offset
  // The title starts at byte 40, so cutting the file at 45 leaves the five characters "Acces",
  // which are taken as the title.
  drive.write("WINDOWS/G3.GRP", group_file("Accessories").substr(0, 45));  // no NUL before the end
  // The title is longer than what the file list takes over: of the 200 characters 145 arrive
  // there.
  drive.write("WINDOWS/G4.GRP", group_file(std::string(200, 'T')));
  drive.write("WINDOWS/G7.GRP", group_file("Games"));
  drive.write("WINDOWS/G17.GRP", group_file("Late"));
  drive.write("SWD/INCLGLBL.INI", "");
  // Progman=1 in the configuration's own include list brings in the group files. The global list
  // is emptied above, so nothing else is listed.
  drive.write("SWD/INCL3.INI", "[INCLUDE]\r\nProgman=1\r\n");
  RecordingRunner runner;
  Session run(drive, "", &runner);
  EXPECT_EQ(run.run("/5P").status, 0);
  // The number of a G line follows the entry, not the group: group7 is the fifth file found and
  // gives G5=Games. A group file without a readable title is still saved and gets an empty G line.
  EXPECT_EQ(drive.read("SWD/FILES3.INI"),
            "[COPY_FILES]\r\n" + entry(1, "G1.GRP", "C:\\WINDOWS") + "G1=Main\r\n" +
                entry(2, "G2.GRP", "C:\\WINDOWS") + "G2=\r\n" + entry(3, "G3.GRP", "C:\\WINDOWS") +
                "G3=Acces\r\n" + entry(4, "G4.GRP", "C:\\WINDOWS") + "G4=" + std::string(145, 'T') + "\r\n" +
                entry(5, "G7.GRP", "C:\\WINDOWS") + "G5=Games\r\nNUMBER=5\r\n");
  EXPECT_FALSE(drive.read("SWD/SWD3/G17.GRP")) << "the scan ends after group16";
}

TEST(SwitchSave, ASaveThatCopiesNothingAndItsRestore) {
  Drive drive;
  lay_out(drive, {"SWD_CURRENT=5"});
  drive.write("SWD/INCLGLBL.INI", "");
  RecordingRunner runner;
  {
    Session run(drive, "", &runner);
    EXPECT_EQ(run.run("/3S").status, 0);
    // A save without files writes NUMBER= with no value, not 0, and the restore below has to
    // accept that as an empty list.
    EXPECT_EQ(drive.read("SWD/FILES3.INI"), "[COPY_FILES]\r\nNUMBER=\r\n");
  }
  // The file is changed between the runs so that a copy put back by the restore would be noticed.
  drive.write("WINDOWS/WIN.INI", "changed");
  Session run(drive, "", &runner);
  EXPECT_EQ(run.run("/3R").status, 0);
  EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), "changed");
  EXPECT_FALSE(run.starter().ktomain->label("Label6").visible) << "no status display";
  EXPECT_EQ(run.setting("SWD_CURRENT"), "3");
}

TEST(SwitchRestore, FilesOfOneNameComeBackEachToItsOwnPlace) {
  // Two folders with a SYSTEM.INI, and WIN.INI beside win.ini on the host.
  Drive drive;
  lay_out(drive);
  drive.write("WINDOWS/SYSTEM.INI", "windows");
  drive.write("OTHER/SYSTEM.INI", "other");
  // On the DOS drive win.ini and WIN.INI are one name, on a host with case-sensitive names they
  // are two files. The contents differ so that a mix-up shows in the checks below.
  drive.write("WINDOWS/win.ini", "lower");
  drive.write("SWD/INCLGLBL.INI",
              "[INCLUDE]\r\nNumber=3\r\nP1=C:\\OTHER\\SYSTEM.INI\r\nP2=C:\\WINDOWS\\SYSTEM.INI\r\n"
              "P3=C:\\WINDOWS\\*.INI\r\n");
  drive.write("SWD/KTOSWD.INI", "[Swapdesk_Setup]\r\nActive3=-1\r\nActive5=-1\r\nSWD_CURRENT=3\r\n");
  RecordingRunner runner;
  {
    Session run(drive, "", &runner);
    EXPECT_EQ(run.run("/3S").status, 0) << run.err();
  }
  // All four files are overwritten, so each expected content can come from nowhere but the saved
  // copy that belongs to that place.
  for (const char* file : {"WINDOWS/SYSTEM.INI", "OTHER/SYSTEM.INI", "WINDOWS/win.ini", "WINDOWS/WIN.INI"})
    drive.write(file, "changed");
  Session run(drive, "", &runner);
  EXPECT_EQ(run.run("/3R").status, 0) << run.err();
  EXPECT_EQ(drive.read("WINDOWS/SYSTEM.INI"), "windows");
  EXPECT_EQ(drive.read("OTHER/SYSTEM.INI"), "other");
  EXPECT_EQ(drive.read("WINDOWS/win.ini"), "lower");
  EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), kWinIni);
}

TEST(SwitchRestore, AFileListPlaceOfAnyLengthComesBackWhole) {
  // An include entry of 130 characters lists a file whose place has 200.
  Drive drive;
  lay_out(drive);
  // Each step adds "/SUBFOLDER" and the length reached so far: 7, 18, 30 and so on up to 102, 115
  // and 128, where the loop stops.
  std::string folder = "WINDOWS";
  while (folder.size() < 120) folder += "/SUBFOLDER" + std::to_string(folder.size());
  const std::string name = std::string(70, 'N') + ".CFG";
  drive.write(folder + "/" + name, "deep");
  std::string dos_folder = "C:\\" + folder;
  std::replace(dos_folder.begin(), dos_folder.end(), '/', '\\');
  // The folder has 131 characters with its drive, the name 74, so the whole place comes to 131 + 1
  // + 74 = 206. The check keeps the test from passing on a path too short to matter.
  ASSERT_GT(dos_folder.size() + 1 + name.size(), 190u);
  drive.write("SWD/INCL3.INI", "[INCLUDE]\r\nNumber=1\r\nP1=" + dos_folder + "\\*.CFG\r\n");
  RecordingRunner runner;
  {
    Session run(drive, "", &runner);
    EXPECT_EQ(run.run("/3S").status, 0) << run.err();
  }
  drive.write(folder + "/" + name, "changed");
  Session run(drive, "", &runner);
  EXPECT_EQ(run.run("/3R").status, 0) << run.err();
  EXPECT_EQ(drive.read(folder + "/" + name), "deep");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drive.host(folder)), {}), 1) << "no stray file";
}

TEST(SwitchRestore, HostNamesThatCodePage850CannotHoldAreNeitherSavedNorRestoredOver) {
  // 中国.INI and 日本.INI would both come to ??.INI, the raw \xFF.INI to ?.INI.
  const char* const lossy[] = {"\xE4\xB8\xAD\xE5\x9B\xBD.INI", "\xE6\x97\xA5\xE6\x9C\xAC.INI", "\xFF.INI"};
  Drive drive;
  lay_out(drive);
  for (const char* name : lossy) drive.write(std::string("WINDOWS/") + name, name);
  // É exists in code page 850, so this file must be saved and restored. It shows that names
  // outside ASCII are not simply skipped.
  drive.write("WINDOWS/CAF\xC3\x89.INI", "caf\xC3\xA9");
  drive.write("SWD/INCL3.INI", "[INCLUDE]\r\nNumber=1\r\nP1=C:\\WINDOWS\\*.INI\r\n");
  RecordingRunner runner;
  {
    Session run(drive, "", &runner);
    EXPECT_EQ(run.run("/3S").status, 0) << run.err();
  }
  // The list holds DOS names, with É as the single byte 0x90 of code page 850, while the saved
  // file keeps its UTF-8 name on the host. WIN.INI appears twice because the global list and the
  // own pattern both name it.
  EXPECT_EQ(drive.read("SWD/FILES3.INI"), "[COPY_FILES]\r\n" + entry(1, "WIN.INI", "C:\\WINDOWS") +
                                              entry(2, "CAF\x90.INI", "C:\\WINDOWS") +
                                              entry(3, "SWDUSER.INI", "C:\\WINDOWS") +
                                              entry(4, "WIN.INI", "C:\\WINDOWS") + "NUMBER=4\r\n");
  // The host directory is read directly, so a file saved under a name with question marks would be
  // seen. The names are sorted because a directory iterator gives no fixed order.
  std::vector<std::string> saved;
  for (const auto& e : std::filesystem::directory_iterator(drive.host("SWD/SWD3")))
    saved.push_back(e.path().filename().string());
  std::sort(saved.begin(), saved.end());
  EXPECT_EQ(saved, (std::vector<std::string>{"CAF\xC3\x89.INI", "SWDUSER.INI", "WIN.INI"}));

  drive.write("WINDOWS/CAF\xC3\x89.INI", "changed");
  // The files come back with new contents, so a restore that reached one of them by way of a lossy
  // name would replace "kept".
  for (const char* name : lossy) drive.write(std::string("WINDOWS/") + name, "kept");
  Session run(drive, "", &runner);
  EXPECT_EQ(run.run("/3R").status, 0) << run.err();
  EXPECT_EQ(drive.read("WINDOWS/CAF\xC3\x89.INI"), "caf\xC3\xA9");
  for (const char* name : lossy) EXPECT_EQ(drive.read(std::string("WINDOWS/") + name), "kept") << name;
}

TEST(SwitchRestore, TheUserRecordNamesTheUserOfTheRunAfterARestore) {
  // Configuration 5 was saved with the user record of another user.
  Drive drive;
  lay_out(drive);
  drive.env().set("SWDUSER", "ANN");
  // The restore puts this record over the one in C:\WINDOWS. The run must write its own user in
  // again afterwards, or the next start would find BOB as the last user.
  drive.write("SWD/SWD5/SWDUSER.INI", "[SWDUSER]\r\nLast_User=BOB\r\n");
  drive.write("SWD/FILES5.INI", "[Copy_Files]\r\nNumber=2\r\nS1=WIN.INI\r\nD1=C:\\WINDOWS\\WIN.INI\r\n"
                                "S2=SWDUSER.INI\r\nD2=C:\\WINDOWS\\SWDUSER.INI\r\n");
  RecordingRunner runner;
  {
    Session run(drive, "", &runner);
    EXPECT_EQ(run.run("/5P").status, 0) << run.err();
  }
  EXPECT_EQ(drive.read("WINDOWS/SWDUSER.INI"), "[SWDUSER]\r\nLAST_USER=ANN\r\n");
  Session run(drive, "", &runner);
  EXPECT_EQ(run.run("/5R").status, 0) << "configuration 5 is current for ANN: " << run.err();
}

// The reboot program of the test fixtures, a shell script, in C:\SWD.
void install_reboot(const Drive& drive) {
  // The tests work on a copy because one of them removes the program or takes its execute
  // permission away. Copying a file carries its permissions over, so the script can be run from
  // its new place.
  std::filesystem::copy_file(REBOOT_COM_FIXTURE, drive.host("SWD/REBOOT.COM"),
                             std::filesystem::copy_options::overwrite_existing);
}

TEST(SwitchReboot, DecisionFromBothConfigurations) {
  const std::string question = "[Reboot DOS?]\nDo you wish to reboot DOS?\n";
  // Either configuration can ask for the reboot, and any value but 0 counts, as rebootto5=2 shows.
  // When both ask for it, the question appears if both want a prompt: rebootpromptto5=0 is enough
  // to reboot without asking, despite rebootpromptfrom3=1.
  struct Case {
    std::vector<std::string> setup;
    const char* command;
    const char* input;
    bool asked, reboots;
  } cases[] = {
      {{}, "/5P", "", false, false},
      {{"SWD_CURRENT=4", "rebootto4=1", "rebootpromptto4=0"}, "/4R", "", false, true},
      {{"rebootfrom3=1", "rebootpromptfrom3=1", "rebootto5=1", "rebootpromptto5=0"}, "/5P", "", false, true},
      {{"rebootfrom3=1", "rebootpromptfrom3=1", "rebootto5=1", "rebootpromptto5=1"}, "/5P", "n\n", true, false},
      {{"rebootfrom3=1", "rebootpromptfrom3=1", "rebootto5=1", "rebootpromptto5=1"}, "/5P", "y\n", true, true},
      {{"rebootto5=1", "rebootpromptto5=1"}, "/5P", "y\n", true, true},
      {{"rebootfrom3=1", "rebootto5=2"}, "/5P", "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.command << " " << ::testing::PrintToString(c.setup));
    Drive drive;
    install_reboot(drive);
    lay_out(drive, c.setup);
    RecordingRunner runner;
    Session run(drive, c.input, &runner);
    const common::ProgramEnd end = run.run(c.command);
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(run.err(), c.asked ? question : "");
    EXPECT_EQ(end.exec.has_value(), c.reboots) << run.err();
    // A failed EXPECT does not end the test, so the second condition keeps an empty `exec` from
    // being dereferenced. The paths are compared as files because their spelling may differ.
    if (c.reboots && end.exec) {
      EXPECT_TRUE(std::filesystem::equivalent(*end.exec, drive.host("SWD/REBOOT.COM")));
    }
    // The digit of the command is the expected configuration, "/4R" giving "4". It must be stored
    // even when the program ends in a reboot, since no code of this run follows the hand-over.
    EXPECT_EQ(run.setting("SWD_CURRENT"), std::string(c.command).substr(1, 1));
  }
}

TEST(SwitchReboot, AMissingOrUnrunnableProgramIsARunTimeError) {
  struct Case {
    bool present;
    int code;
    const char* text;
  } cases[] = {{false, 53, "File not found"}, {true, 70, "Permission denied"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Drive drive;
    install_reboot(drive);
    lay_out(drive, {"rebootto5=1"});
    if (c.present) {
      // All three execute bits go, because a single one left would still let root run the file.
      std::filesystem::permissions(drive.host("SWD/REBOOT.COM"), std::filesystem::perms::owner_exec |
                                   std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
                                   std::filesystem::perm_options::remove);
    } else {
      std::filesystem::remove(drive.host("SWD/REBOOT.COM"));
    }
    RecordingRunner runner;
    Session run(drive, "a\n", &runner);
    const common::ProgramEnd end = run.run("/5P");
    EXPECT_EQ(end.status, 1);
    EXPECT_FALSE(end.exec);
    EXPECT_NE(run.err().find(common::common_err_message(c.code, 93, "ktomod1_process_selection")),
              std::string::npos)
        << run.err();
    EXPECT_NE(run.err().find(c.text), std::string::npos);
    EXPECT_EQ(run.setting("SWD_CURRENT"), "5") << "the restore was complete";
  }
}

TEST(SwitchFailures, MissingConfigurationDirectoryIsReportedFileByFile) {
  Drive drive;
  lay_out(drive);
  // This kind of removal works on an empty directory, which is how lay_out leaves SWD3.
  std::filesystem::remove(drive.host("SWD/SWD3"));
  drive.write("SWD/INCLGLBL.INI", "[INCLUDE]\r\nNumber=1\r\nP1=C:\\APPS\\*.INI\r\n");
  drive.write("APPS/A.INI", "a");
  drive.write("APPS/B.INI", "b");
  RecordingRunner runner;
  // Each of the two files raises its own report, so the input needs one Yes for each.
  Session run(drive, "y\ny\n", &runner);
  EXPECT_EQ(run.run("/5P").status, 1) << "passed with Yes, but files were not saved";
  EXPECT_EQ(run.err(), testing::file_error_text("C:\\SWD\\SWD3\\A.INI", "Path not found") +
                           testing::file_error_text("C:\\SWD\\SWD3\\B.INI", "Path not found"));
  // A file that failed is not listed, so the new list is as empty as after a save that found
  // nothing.
  EXPECT_EQ(drive.read("SWD/FILES3.INI"), "[COPY_FILES]\r\nNUMBER=\r\n");
  EXPECT_FALSE(std::filesystem::exists(drive.host("SWD/SWD3"))) << "the starter creates no directory";
  EXPECT_EQ(run.setting("SWD_CURRENT"), "5");
}

// A No ends the switch in either phase before SWD_CURRENT is written. In the restore phase
// configuration 3 has already been saved by then, yet it stays the current one.
TEST(SwitchFailures, NoInAFileErrorKeepsTheCurrentConfiguration) {
  for (const char* phase : {"save", "restore"}) {
    SCOPED_TRACE(phase);
    Drive drive;
    lay_out(drive);
    if (std::string_view(phase) == "save") {
      std::filesystem::remove(drive.host("SWD/SWD3"));
    } else {
      drive.write("SWD/FILES5.INI", "[Copy_Files]\r\nNumber=1\r\nS1=WIN.INI\r\nD1=C:\\NODIR\\WIN.INI\r\n");
    }
    RecordingRunner runner;
    Session run(drive, "n\n", &runner);
    EXPECT_EQ(run.run("/5P").status, 1);
    EXPECT_NE(run.err().find("[File Error]"), std::string::npos);
    EXPECT_EQ(run.setting("SWD_CURRENT"), "3");
  }
}

// Writes a ZIP archive holding WIN.INI, as the archivers would.
void zip_win_ini(const std::filesystem::path& path, std::string_view content) {
  int error = 0;
  // The flags create the archive if it is missing and empty it if it is there, so a second call
  // for the same path does not add to the old content.
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr);
  // The last argument of zip_source_buffer leaves the buffer with the caller. libzip reads it when
  // the archive is closed, so `content` has to stay alive until zip_close returns.
  ASSERT_GE(zip_file_add(zip, "WIN.INI", zip_source_buffer(zip, content.data(), content.size(), 0), 0), 0);
  ASSERT_EQ(zip_close(zip), 0);
}

// Compression with a runner that records the command lines and does what the
// archivers would: where they run, what they are given, what the starter deletes.
TEST(SwitchArchives, CommandLinesAndWhatTheStarterDeletes) {
  Drive drive;
  lay_out(drive, {"Compress_Configs=1", "PKZIP_Path=C:\\PK\\"});
  for (const char* program : {"PK/PKZIP.EXE", "PK/PKUNZIP.EXE"}) {
    drive.write(program, "");
    std::filesystem::permissions(drive.host(program), std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
  }
  // Configuration 5 is laid out packed: the archive goes in and the loose copy is removed, so
  // WIN.INI can be restored only after the unpack step has put it back.
  zip_win_ini(drive.host("SWD/SWD5/SWD5.ZIP"), kSavedWinIni);
  std::filesystem::remove(drive.host("SWD/SWD5/WIN.INI"));
  RecordingRunner runner;
  std::vector<std::string> dirs, lists;
  // The lambda runs while the starter waits for the archiver, so it sees the state of the drive at
  // that moment: the directory the command runs in and the staged file list. It then leaves the
  // files that packing or unpacking would.
  runner.act = [&](const dos::Command& command) {
    dirs.push_back(command.host_cwd.filename().string());
    lists.push_back(drive.read("SWD/FILES3.STG").value_or("(missing)"));
    if (command.program.filename() == "PKZIP.EXE") {
      zip_win_ini(drive.host("SWD/~SWD3.NEW/SWD3.ZIP"), kWinIni);
    } else {
      drive.write("SWD/SWD5/WIN.INI", kSavedWinIni);
    }
  };
  Session run(drive, "", &runner);
  EXPECT_EQ(run.run("/5P").status, 0) << run.err();
  EXPECT_EQ(lists[0], "[COPY_FILES]\r\n" + entry(1, "WIN.INI", "C:\\WINDOWS") + "NUMBER=1\r\n")
      << "the staged file list is complete when the archiver starts";
  EXPECT_EQ(runner.lines,
            (std::vector<std::string>{"PKZIP.EXE C:\\SWD\\~SWD3.NEW\\SWD3.ZIP C:\\SWD\\~SWD3.NEW\\*.*",
                                      "PKUNZIP.EXE -o C:\\SWD\\SWD5\\SWD5.ZIP"}));
  EXPECT_EQ(dirs[1], "SWD5") << "unpacking runs in the configuration directory";
  EXPECT_FALSE(drive.read("SWD/SWD3/WIN.INI")) << "the archive holds the copy";
  EXPECT_TRUE(drive.read("SWD/SWD3/SWD3.ZIP"));
  EXPECT_FALSE(std::filesystem::exists(drive.host("SWD/~SWD3.NEW")));
  EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), kSavedWinIni);
  EXPECT_FALSE(drive.read("SWD/SWD5/WIN.INI")) << "the unpacked copy is deleted again";
  EXPECT_TRUE(drive.read("SWD/SWD5/SWD5.ZIP")) << "the archive stays";
  EXPECT_EQ(run.fs().current_dir(), "\\SWD") << "back in the SWD directory";
  EXPECT_EQ(run.setting("SWD_CURRENT"), "5");
}

TEST(SwitchArchives, AnArchiverThatCannotStartKeepsThePreviousCopies) {
  Drive drive;
  lay_out(drive, {"Compress_Configs=1", "PKZIP_Path=C:\\NOPK\\"});
  drive.write("SWD/SWD3/WIN.INI", "previous copy");
  RecordingRunner runner;
  Session run(drive, "i\n", &runner);  // Ignore: the pack then counts as failed
  EXPECT_EQ(run.run("/5P").status, 1);
  const std::string dialog = common::common_err_message(53, 61, "ktomod1_process_selection");
  EXPECT_NE(run.err().find(dialog), std::string::npos) << run.err();
  EXPECT_NE(run.err().find(testing::file_error_text("C:\\SWD\\~SWD3.NEW\\SWD3.ZIP", "Device I/O error")),
            std::string::npos);
  // The missing program is noticed before the runner is called, so no command line is recorded.
  EXPECT_TRUE(runner.lines.empty());
  // The copies are packed in ~SWD3.NEW, apart from SWD3, so a failed pack leaves the previous
  // saved copy as it was.
  EXPECT_EQ(drive.read("SWD/SWD3/WIN.INI"), "previous copy");
  EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), kWinIni) << "nothing restored";
  EXPECT_EQ(run.setting("SWD_CURRENT"), "3");
}

}  // namespace
}  // namespace starter
