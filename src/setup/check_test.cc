/*
 * Tests of the setup program's check command, run against a drive folder that a SetupDrive makes.
 * The tests build a setup in which check finds nothing, change it through the host's files or
 * through other setup commands, then run check and compare its status and printed text. Two tables
 * hold the spoiled setups, and one loop runs each case on a drive of its own. The remaining tests
 * cover the other side: setups that look odd but must pass, a switch under way, and file names
 * that DOS cannot express. The files are written byte by byte as the starter would find them, so
 * the key names, counts and CR LF line ends in the strings matter.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "setup/commands.h"
#include "setup/setup_fixture.h"

namespace setup {
namespace {

// Configuration 3, active, saving C:\WINDOWS\*.INI, with both copies in place.
void healthy_setup(SetupDrive& d) {
  // This must run before the copies are written: new refuses a configuration whose directory
  // already holds files. It also makes the directory SWD3, the include list INCL3.INI with the
  // pattern as P1, and Active3=-1 in the settings file.
  ASSERT_EQ(d.run({"new", "3", "Office", "C:\\WINDOWS\\*.INI"}), kOk);
  // Only the names of the copies matter to the file list below; the content "saved" is a
  // placeholder that no test compares.
  d.write("SWAPDESK/SWD3/WIN.INI", "saved");
  d.write("SWAPDESK/SWD3/SYSTEM.INI", "saved");
  // NUMBER counts the S and D pairs: Sn is the name in SWD3, Dn the place a restore puts it. Both
  // names have their copy in SWD3, so the list, the copies and the count agree, and each case
  // below breaks one of these ties.
  d.write("SWAPDESK/FILES3.INI",
          "[COPY_FILES]\r\nS1=WIN.INI\r\nD1=C:\\WINDOWS\\WIN.INI\r\nS2=SYSTEM.INI\r\n"
          "D2=C:\\WINDOWS\\SYSTEM.INI\r\nNUMBER=2\r\n");
}

// An archive of the entries (name, data); a name ending in "/" is a folder entry.
void write_zip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  int error = 0;
  // ZIP_TRUNCATE drops an archive already at this path, so the result holds the given entries and
  // nothing else.
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_TRUE(zip);
  for (const auto& [name, data] : entries) {
    // A folder entry has no data, so the second half of its pair is ignored.
    if (name.ends_with("/")) {
      ASSERT_GE(zip_dir_add(zip, name.c_str(), 0), 0);
      continue;
    }
    // The last argument 0 leaves the buffer with the caller, and libzip reads it only when the
    // archive is closed. That works because data refers into entries, which outlives the zip_close
    // below; a copy made inside the loop would be gone by then.
    zip_source_t* source = zip_source_buffer(zip, data.data(), data.size(), 0);
    // Once added, the source belongs to the archive and must not be freed here.
    const zip_int64_t index = zip_file_add(zip, name.c_str(), source, 0);
    ASSERT_GE(index, 0);
    // Stored, not deflated, so that a changed byte of the data shows as a wrong CRC.
    ASSERT_EQ(zip_set_file_compression(zip, index, ZIP_CM_STORE, 0), 0);
  }
  // Nothing reaches the disk before this call: it reads the sources, works out the CRCs and writes
  // the file.
  ASSERT_EQ(zip_close(zip), 0);
}

// The archive of configuration 3 holding WIN.INI alone, spoiled by `change`.
void spoil_zip(SetupDrive& d, void (*change)(std::string& bytes)) {
  // 5000 bytes of data leave room to change a byte well away from the headers. The local header
  // takes 30 bytes and the name WIN.INI 7, so without extra fields the data runs from offset 37 to
  // 5036.
  write_zip(d.host("SWAPDESK/SWD3/SWD3.ZIP"), {{"WIN.INI", std::string(5000, 'w')}});
  std::string bytes = d.read("SWAPDESK/SWD3/SWD3.ZIP").value_or("");
  // The change works on the finished archive, after libzip has written its CRC and sizes, so these
  // no longer fit what the caller alters.
  change(bytes);
  d.write("SWAPDESK/SWD3/SWD3.ZIP", bytes);
}

// Sets the one entry's declared size, in its local header (offset 22) and in its
// central directory record (24 bytes in; the directory's offset is 16 bytes into
// the end record, the last 22 bytes).
void declare_size(std::string& bytes, std::uint32_t size) {
  std::uint32_t directory = 0;
  // Worked through for the archive of spoil_zip, without extra fields: 37 + 5000 bytes of entry,
  // 46 + 7 of directory record and 22 of end record make 5112 bytes. The offset is then read at
  // 5112 - 22 + 16 = 5106 and comes to 5037. This holds only for an archive with no comment, and
  // the plain copy of four bytes needs a little-endian host, as ZIP numbers are stored that way.
  std::memcpy(&directory, bytes.data() + bytes.size() - 22 + 16, 4);
  // Both headers get the same size, so they agree with each other and only the data contradicts
  // them. With the directory at 5037 the second place is 5061.
  for (const std::size_t at : {std::size_t{22}, std::size_t{directory} + 24}) std::memcpy(bytes.data() + at, &size, 4);
}

// A healthy setup spoiled in one way, and the report check must give for it:
// a problem fails the check, a note does not.
struct Spoiled {
  // Names the case in a failure message, since all cases share the same two expectations.
  const char* what;
  // A plain function pointer, so the lambdas in the tables can capture nothing and reach the drive
  // only through their argument.
  void (*spoil)(SetupDrive&);
  // A part of the output, not the whole: it may begin or stop in the middle of a line, and other
  // reports beside it do no harm.
  const char* report;
  // Cases that leave this out expect a problem; a case expecting a note has to give kOk.
  int status = kRefused;
};

// Each spoiled setup makes check fail with the case's report among its lines.
template <std::size_t N>
void expect_each_reported(const Spoiled (&cases)[N]) {
  for (const Spoiled& c : cases) {
    // A new drive for each case, so that no spoiling carries over into the next.
    SetupDrive d;
    healthy_setup(d);
    c.spoil(d);
    // EXPECT rather than ASSERT, so that one failing case does not keep the later ones from
    // running.
    EXPECT_EQ(d.run({"check"}), c.status) << c.what << "\n" << d.out();
    EXPECT_NE(d.out().find(c.report), std::string::npos) << c.what << "\n" << d.out();
  }
}

// The baseline for the tables: because check is silent here, what it reports there comes from the
// spoiling. The exact comparison also rules out notes, which would leave the status at kOk.
TEST(SetupCheck, FindsNothingInAHealthySetup) {
  SetupDrive d;
  healthy_setup(d);
  EXPECT_EQ(d.run({"check"}), kOk);
  EXPECT_EQ(d.out(), "No problems found.\n");
}

TEST(SetupCheck, ReportsEachProblemAndFails) {
  const Spoiled cases[] = {
      {"missing directory", [](SetupDrive& d) { std::filesystem::remove_all(d.host("SWAPDESK/SWD3")); },
       "configuration 3: its configuration directory C:\\SWAPDESK\\SWD3\\ is missing"},
      {"include matching nothing",
       [](SetupDrive& d) { ASSERT_EQ(d.run({"include", "--global", "C:\\DOS\\*.BAT"}), kOk); },
       "entry P1 of the global include list, C:\\DOS\\*.BAT, matches no file"},
      {"active of 1",
       [](SetupDrive& d) { ASSERT_EQ(d.run({"new", "4", "Four", "C:\\WINDOWS\\*.INI"}), kOk);
                           // This replaces the whole settings file. Active4 gets 1 where new
                           // writes -1, while configuration 3 stays properly active; the new
                           // before it gives configuration 4 its directory and include list, so
                           // that the value is what stands out.
                           d.write("SWAPDESK/KTOSWD.INI", "[Swapdesk_Setup]\r\nActive3=-1\r\nActive4=1\r\n"); },
       "Active4 is 1"},
      {"a file where a save makes its folder", [](SetupDrive& d) { d.write("SWAPDESK/~SWD3.OLD", "x"); },
       "configuration 3: C:\\SWAPDESK\\~SWD3.OLD is a file or a link, where a save makes a folder of its own"},
      {"a journal that is not one", [](SetupDrive& d) { d.write("SWAPDESK/SWDJRNL.INI", "x"); },
       "the switch journal C:\\SWAPDESK\\SWDJRNL.INI does not read as one"},
      {"a cut-off save",
       [](SetupDrive& d) { d.write("SWAPDESK/SWDJRNL.INI", "[Switch_Journal]\r\nStep=Commit\r\nConfig=3\r\n"); },
       "a save of configuration 3 was cut off before it ended: DSWSTRT completes it when it next starts (its "
       "journal C:\\SWAPDESK\\SWDJRNL.INI stands); run DSWSTRT before Windows"},
      {"missing copy", [](SetupDrive& d) { std::filesystem::remove(d.host("SWAPDESK/SWD3/WIN.INI")); },
       "its file list names WIN.INI (from C:\\WINDOWS\\WIN.INI), which is neither in"},
      {"file list entry without its place",
       [](SetupDrive& d) {
         // S2 stays and D2 goes, with NUMBER still 2, so entry 2 is counted but only half there.
         d.write("SWAPDESK/FILES3.INI", "[COPY_FILES]\r\nS1=WIN.INI\r\nD1=C:\\WINDOWS\\WIN.INI\r\nS2=SYSTEM.INI\r\n"
                                        "NUMBER=2\r\n");
       },
       "configuration 3: entry 2 of its file list C:\\SWAPDESK\\FILES3.INI lacks the saved name (S) or the place "
       "(D), so a restore passes it over"},
      {"file list counting less than none",
       [](SetupDrive& d) {
         // A count below zero is taken as naming no file, although S1 and D1 stand in the list, so
         // the report is the same as for a list that is absent.
         d.write("SWAPDESK/FILES3.INI", "[COPY_FILES]\r\nS1=WIN.INI\r\nD1=C:\\WINDOWS\\WIN.INI\r\nNUMBER=-1\r\n");
       },
       "configuration 3: its file list C:\\SWAPDESK\\FILES3.INI is missing or names no saved file, though "
       "C:\\SWAPDESK\\SWD3\\ holds saved copies, so DSWSTRT refuses to switch to it"},
      {"file list missing beside saved copies", [](SetupDrive& d) { std::filesystem::remove(d.host("SWAPDESK/FILES3.INI")); },
       "configuration 3: its file list C:\\SWAPDESK\\FILES3.INI is missing or names no saved file, though "
       "C:\\SWAPDESK\\SWD3\\ holds saved copies, so DSWSTRT refuses to switch to it"},
      {"file list counting more entries than it holds",
       [](SetupDrive& d) {
         // Nine entries are counted and only the first exists, so 9 - 1 = 8 are lacking, from
         // entry 2 on. They are told in one line, not in eight.
         d.write("SWAPDESK/FILES3.INI", "[COPY_FILES]\r\nS1=WIN.INI\r\nD1=C:\\WINDOWS\\WIN.INI\r\nNUMBER=9\r\n");
       },
       "configuration 3: 8 entries of its file list C:\\SWAPDESK\\FILES3.INI, the first entry 2, lack the saved name"},
      {"archive with a bad entry",
       [](SetupDrive& d) {
         // Offset 100 lies inside the stored data. The letter w is 0x77, and 0x77 ^ 0x55 gives
         // 0x22, so the byte surely changes while lengths and headers stay as they were; only the
         // CRC can tell.
         spoil_zip(d, [](std::string& bytes) { bytes[100] = static_cast<char>(bytes[100] ^ 0x55); });
       },
       "entry WIN.INI of C:\\SWAPDESK\\SWD3\\SWD3.ZIP does not test clean (CRC error), so PKUNZIP.EXE and a "
       "switch to it fail"},
      {"archive entry declaring more than it holds",
       [](SetupDrive& d) { spoil_zip(d, [](std::string& bytes) { declare_size(bytes, 5010); }); },
       "entry WIN.INI of C:\\SWAPDESK\\SWD3\\SWD3.ZIP does not test clean ("},
      {"archive with a folder entry",
       [](SetupDrive& d) {
         // WIN.INI beside it is a proper entry, so the report has to single out the folder entry.
         write_zip(d.host("SWAPDESK/SWD3/SWD3.ZIP"), {{"WIN.INI", "saved"}, {"SUBDIR/", ""}});
       },
       "entry SUBDIR/ of C:\\SWAPDESK\\SWD3\\SWD3.ZIP does not test clean (refused: not a bare file name)"},
      {"archive entry of a name too long for the host",
       [](SetupDrive& d) {
         // The name comes to 300 + 4 = 304 bytes, over the limit of 255. The expected text starts
         // at .TXT and so does not depend on how the long part is shown.
         write_zip(d.host("SWAPDESK/SWD3/SWD3.ZIP"), {{"WIN.INI", "saved"}, {std::string(300, 'L') + ".TXT", "x"}});
       },
       ".TXT of C:\\SWAPDESK\\SWD3\\SWD3.ZIP does not test clean (refused: longer than the 255 bytes"},
      {"archive entry whose name a folder has",
       [](SetupDrive& d) {
         write_zip(d.host("SWAPDESK/SWD3/SWD3.ZIP"), {{"WIN.INI", "saved"}, {"NOTES", "n"}});
         // The entry itself is sound; the folder in the configuration directory occupies the name
         // that unpacking would write to.
         std::filesystem::create_directory(d.host("SWAPDESK/SWD3/NOTES"));
       },
       "entry NOTES of C:\\SWAPDESK\\SWD3\\SWD3.ZIP does not test clean (a folder has its name)"},
      {"compressed save of more than 4 GiB",
       [](SetupDrive& d) {
         // Compression has to be on for the archive limit to apply. Each file made below is 3 GiB,
         // or 3221225472 bytes, and would fit alone; the two together, 6442450944, exceed
         // 4294967296. Both end in .INI in C:\WINDOWS, so entry P1 takes them in. The shift is
         // done in std::uintmax_t because 3 << 30 overflows an int.
         ASSERT_EQ(d.run({"set", "--global", "compress", "on"}), kOk) << d.err();
         // Sparse: the sizes count, the disk holds nothing of them.
         for (const char* name : {"WINDOWS/BIG1.INI", "WINDOWS/BIG2.INI"})
           std::filesystem::resize_file(d.write(name, ""), std::uintmax_t{3} << 30);
       },
       "configuration 3: a save takes in more than the 4294967296 bytes an archive may unpack to, so PKZIP.EXE "
       "refuses to pack it and every switch away from it fails"},
      {"archive that is none",
       [](SetupDrive& d) { d.write("SWAPDESK/SWD3/SWD3.ZIP", "not an archive"); },
       "its archive C:\\SWAPDESK\\SWD3\\SWD3.ZIP cannot be unpacked ("},
      {"missing group file",
       [](SetupDrive& d) {
         // Progman=1 makes a save take the group files named in PROGMAN.INI; without it MAIN.GRP
         // would not concern this configuration.
         d.write("SWAPDESK/INCL3.INI", "[INCLUDE]\r\nNumber=1\r\nP1=C:\\WINDOWS\\*.INI\r\nProgman=1\r\n");
         d.write("WINDOWS/PROGMAN.INI", "[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\n");
       },
       "the group file C:\\WINDOWS\\MAIN.GRP, named in progman.ini, is missing"},
      {"group file that is the settings file",
       [](SetupDrive& d) {
         d.write("SWAPDESK/INCL3.INI", "[INCLUDE]\r\nNumber=1\r\nP1=C:\\WINDOWS\\*.INI\r\nProgman=1\r\n");
         // This group file does exist, so the report must come from its being one of the data
         // directory's own files, not from a search that finds nothing.
         d.write("WINDOWS/PROGMAN.INI", "[Groups]\r\nGroup1=C:\\SWAPDESK\\KTOSWD.INI\r\n");
       },
       "the group file C:\\SWAPDESK\\KTOSWD.INI, named in progman.ini, is one of the data directory's own files, "
       "so a save passes it over"},
  };
  expect_each_reported(cases);
}

// Adds the lines as they are at the end of the file, so they fall into its last section and must
// bring their own CR LF. Taking a std::string lets them carry a NUL byte: that case gives the
// length 5 for x, NUL, y, CR and LF, as a bare literal would end at the NUL.
void append_settings(SetupDrive& d, const std::string& lines) {
  d.write("SWAPDESK/KTOSWD.INI", d.read("SWAPDESK/KTOSWD.INI").value_or("") + lines);
}

// Replaces the include list of configuration 3. P1 keeps the pattern of the healthy setup, so its
// two files stay covered and a report about the added pattern names entry P2.
void own_entries(SetupDrive& d, const std::string& second) {
  d.write("SWAPDESK/INCL3.INI", "[INCLUDE]\r\nNumber=2\r\nP1=C:\\WINDOWS\\*.INI\r\nP2=" + second + "\r\n");
}

// What a switch would do otherwise than the user expects, each with the fix.
TEST(SetupCheck, ReportsWhatASwitchWouldPassOverOrRefuse) {
  namespace fs = std::filesystem;
  // Problems and notes are mixed here: the three cases that end in kOk must print their note and
  // still let check pass. The links lead to /tmp and /etc/os-release, host paths outside the
  // drive's folder, and the reports quote these targets.
  const Spoiled cases[] = {
      {"one bare name from two folders",
       [](SetupDrive& d) { d.write("DOS/WIN.INI", "dos"); own_entries(d, "C:\\DOS\\WIN.INI"); },
       "note: configuration 3 takes in two files named WIN.INI: a save stores them apart, C:\\WINDOWS\\WIN.INI as "
       "WIN~2.INI", kOk},
      {"include folder leading out",
       [](SetupDrive& d) { fs::create_directory_symlink("/tmp", d.host("LINKED")); own_entries(d, "C:\\LINKED\\*.INI"); },
       "entry P2 of the include list of configuration 3: C:\\LINKED is a link to /tmp, outside the folder of "
       "drive C:, so every program treats it as not found"},
      {"included file leading out",
       [](SetupDrive& d) { fs::create_symlink("/etc/os-release", d.host("WINDOWS/OS.CFG")); own_entries(d, "C:\\WINDOWS\\OS.CFG"); },
       "entry P2 of the include list of configuration 3: C:\\WINDOWS\\OS.CFG is a link to /etc/os-release"},
      {"file taken in by a wildcard leading out",
       [](SetupDrive& d) { fs::create_symlink("/etc/os-release", d.host("WINDOWS/OS.INI")); },
       "entry P1 of the include list of configuration 3: C:\\WINDOWS\\OS.INI is a link to /etc/os-release"},
      {"configuration directory leading out",
       [](SetupDrive& d) { fs::remove_all(d.host("SWAPDESK/SWD3")); fs::create_directory_symlink("/tmp", d.host("SWAPDESK/SWD3")); },
       "configuration 3's configuration directory: C:\\SWAPDESK\\SWD3 is a link to /tmp"},
      {"settings file leading out",
       [](SetupDrive& d) { fs::remove(d.host("SWAPDESK/KTOSWD.INI")); fs::create_symlink("/etc/os-release", d.host("SWAPDESK/KTOSWD.INI")); },
       "the settings file: C:\\SWAPDESK\\KTOSWD.INI is a link to /etc/os-release"},
      {"include list that is a directory",
       [](SetupDrive& d) { fs::remove(d.host("SWAPDESK/INCL3.INI")); fs::create_directory(d.host("SWAPDESK/INCL3.INI")); },
       "C:\\SWAPDESK\\INCL3.INI cannot be read"},
      {"settings file with a NUL byte", [](SetupDrive& d) { append_settings(d, std::string("x\0y\r\n", 5)); },
       "C:\\SWAPDESK\\KTOSWD.INI holds NUL bytes"},
      {"include list with an entry past its count",
       [](SetupDrive& d) { d.write("SWAPDESK/INCL3.INI", "[INCLUDE]\r\nNumber=1\r\nP1=C:\\WINDOWS\\WIN.INI\r\nP2=C:\\X.INI\r\n"); },
       "the include list of configuration 3: C:\\SWAPDESK\\INCL3.INI holds entry P2 past its count of 1 (Number), "
       "which no save reads"},
      {"include list with a byte-order mark",
       [](SetupDrive& d) { d.write("SWAPDESK/INCL3.INI", "\xEF\xBB\xBF" + d.read("SWAPDESK/INCL3.INI").value_or("")); },
       "C:\\SWAPDESK\\INCL3.INI begins with a UTF-8 byte-order mark, which hides its first section"},
      {"active key beyond 99", [](SetupDrive& d) { append_settings(d, "Active100=-1\r\n"); },
       "KTOSWD.INI: the starter never reads the key Active100, as it reads only Active0 to Active99"},
      {"active value read as 0", [](SetupDrive& d) { append_settings(d, "Active5=yes\r\n"); },
       "KTOSWD.INI: the starter reads Active5=yes as 0, so configuration 5 is not active; write Active5=-1"},
      {"reboot without REBOOT.COM", [](SetupDrive& d) { ASSERT_EQ(d.run({"set", "3", "rebootto", "1"}), kOk); },
       "configuration 3: rebootto3 asks for a reboot, but C:\\SWAPDESK\\REBOOT.COM is missing"},
      {"REBOOT.COM not executable",
       [](SetupDrive& d) {
         // The flag is what makes REBOOT.COM necessary; without it the mode of the file would not
         // matter to this configuration.
         ASSERT_EQ(d.run({"set", "3", "rebootfrom", "1"}), kOk);
         d.write("SWAPDESK/REBOOT.COM", "#!/bin/sh\n");
         // The mode is set outright, so the case does not depend on the one the file was created
         // with.
         fs::permissions(d.host("SWAPDESK/REBOOT.COM"), fs::perms(0644));
       },
       "configuration 3: rebootfrom3 asks for a reboot, but C:\\SWAPDESK\\REBOOT.COM is not executable"},
      {"compression without the archivers",
       [](SetupDrive& d) {
         // The folder ends in a backslash, the form in which set --global archiver stores it.
         append_settings(d, "Compress_Configs=1\r\nPKZIP_Path=C:\\ZIP\\\r\n");
         // PKZIP.EXE is there and PKUNZIP.EXE is not, so check has to look for each archiver by
         // itself. Finding the file is enough: its content is no program.
         d.write("ZIP/PKZIP.EXE", "x");
       },
       "Compress_Configs is on, but PKUNZIP.EXE is not in PKZIP_Path (C:\\ZIP\\): install it or set PKZIP_Path"},
      {"osgi set", [](SetupDrive& d) { ASSERT_EQ(d.run({"set", "3", "osgi", "1"}), kOk); },
       "note: configuration 3: osgi3 is set, so the starter will refuse to restore it", kOk},
      {"user record included", [](SetupDrive& d) { d.write("WINDOWS/SWDUSER.INI", "[SWDUSER]\r\n"); },
       "entry P1 of the include list of configuration 3, C:\\WINDOWS\\*.INI, takes in C:\\WINDOWS\\SWDUSER.INI: "
       "the user record travels with the configuration and is written again after each restore", kOk},
      {"entry in the data directory", [](SetupDrive& d) { own_entries(d, "C:\\SWAPDESK\\SWD3\\*.*"); },
       "problem: entry P2 of the include list of configuration 3, C:\\SWAPDESK\\SWD3\\*.*, names the data "
       "directory's own files (in C:\\SWAPDESK\\), which a switch manages itself, so a save passes it over; take it "
       "out with swdsetup include 3 --remove 2\n"},
      {"global entry naming the settings file in small letters",
       [](SetupDrive& d) { d.write("SWAPDESK/INCLGLBL.INI", "[INCLUDE]\r\nNumber=1\r\nP1=c:\\swapdesk\\ktoswd.ini\r\n"); },
       "names the data directory's own files (in C:\\SWAPDESK\\), which a switch manages itself, so a save passes "
       "it over; take it out with swdsetup include --global --remove 1\n"},
      {"drive not mapped", [](SetupDrive& d) { own_entries(d, "D:\\GAMES\\*.INI"); },
       "entry P2 of the include list of configuration 3, D:\\GAMES\\*.INI, lies on drive D:, which is not mapped: "
       "set SWD_DRIVE_D"},
  };
  expect_each_reported(cases);
}

// Archivers in PKZIP_Path, an executable REBOOT.COM, an explicit Active0=0, the
// empty Active7= that swdsetup remove leaves, an osgi value other than 1 (which the starter takes as not set) and one file taken
// in by two entries are all as the starter needs them.
TEST(SetupCheck, AcceptsWhatTheStarterCanDo) {
  SetupDrive d;
  healthy_setup(d);
  // Active7= reads like an absent key, so it does not count as a wrong value as Active5=yes does.
  // The osgi value 2 must not bring up the note that 1 does.
  append_settings(d, "Active0=0\r\nActive7=\r\nCompress_Configs=1\r\nPKZIP_Path=C:\\ZIP\\\r\nosgi3=2\r\n");
  d.write("ZIP/PKZIP.EXE", "x");
  d.write("ZIP/PKUNZIP.EXE", "x");
  ASSERT_EQ(d.run({"set", "3", "rebootto", "1"}), kOk);
  d.write("SWAPDESK/REBOOT.COM", "#!/bin/sh\n");
  // With 0755 in place of 0644 the same REBOOT.COM is accepted.
  std::filesystem::permissions(d.host("SWAPDESK/REBOOT.COM"), std::filesystem::perms(0755));
  // WIN.INI now matches both *.INI in P1 and its own name in P2. It is one path found twice, not
  // two files of one name, so no note about storing them apart may appear.
  own_entries(d, "C:\\WINDOWS\\WIN.INI");
  EXPECT_EQ(d.run({"check"}), kOk) << d.out();
  // The status alone would not show a stray note, so the text is compared as a whole.
  EXPECT_EQ(d.out(), "No problems found.\n");
}

// A save stores a file of a 204-character name under that name, and its
// restore reads it back whole; check reads the file list as the restore does.
TEST(SetupCheck, AcceptsSavedNamesLongerThanOtherValuesMayBe) {
  SetupDrive d;
  healthy_setup(d);
  // 200 + 4 = 204 characters: more than the 145 that the setup commands allow a settings value,
  // yet within the 255 bytes a host file name may have.
  const std::string name = std::string(200, 'A') + ".INI";
  d.write("WINDOWS/" + name, "now");
  d.write("SWAPDESK/SWD3/" + name, "saved");
  // Written by hand so that S3 and D3 carry the long name, D3 with 11 + 204 = 215 characters. If
  // check cut S3 short, it would look in SWD3 for a name that is not there and report a lost copy.
  d.write("SWAPDESK/FILES3.INI",
          "[COPY_FILES]\r\nS1=WIN.INI\r\nD1=C:\\WINDOWS\\WIN.INI\r\nS2=SYSTEM.INI\r\n"
          "D2=C:\\WINDOWS\\SYSTEM.INI\r\nS3=" + name + "\r\nD3=C:\\WINDOWS\\" + name + "\r\nNUMBER=3\r\n");
  EXPECT_EQ(d.run({"check"}), kOk) << d.out();
  EXPECT_EQ(d.out(), "No problems found.\n");
}

// A journal while another run holds the data directory is a switch under way,
// not one cut off: a note, and the check passes.
TEST(SetupCheck, TellsOfASwitchUnderWayWithoutFailing) {
  SetupDrive d;
  healthy_setup(d);
  // The journal alone would count as a cut-off switch, as in the table above; the lock taken next
  // is what turns it into a running one.
  d.write("SWAPDESK/SWDJRNL.INI", "[Switch_Journal]\r\nStep=Restore\r\nConfig=3\r\nSource=\r\n");
  // As a running starter holds it (dos/dir_lock.h).
  const int held = ::open(d.host("SWAPDESK").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A flock lock belongs to the opened directory handle, not to the process, so it also stands
  // against another opening of the same directory from within this test. Had the open failed, the
  // lock on -1 would fail here too.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // The lock has to be held during this run; closing the handle afterwards lets it go.
  EXPECT_EQ(d.run({"check"}), kOk) << d.out();
  ::close(held);
  EXPECT_NE(d.out().find("note: a restore of configuration 3 is under way: another run of DSWSTRT holds the data "
                         "directory; check again once it has ended"),
            std::string::npos)
      << d.out();
}

TEST(SetupCheck, AcceptsCopiesKeptInACleanArchive) {
  SetupDrive d;
  healthy_setup(d);
  // The file list still names WIN.INI, so from here on only the archive can supply it, while
  // SYSTEM.INI remains a plain copy.
  std::filesystem::remove(d.host("SWAPDESK/SWD3/WIN.INI"));
  // The entry is in small letters and the file list in capitals: the two must be matched without
  // regard to case, as DOS names are.
  write_zip(d.host("SWAPDESK/SWD3/SWD3.ZIP"), {{"win.ini", "saved"}});
  EXPECT_EQ(d.run({"check"}), kOk) << d.out();
  // Bytes after the end record: PKUNZIP.EXE reads the archive all the same.
  d.write("SWAPDESK/SWD3/SWD3.ZIP", d.read("SWAPDESK/SWD3/SWD3.ZIP").value_or("") + std::string(80, 'J'));
  // The end record is no longer in the last 22 bytes, so it has to be searched for further back.
  EXPECT_EQ(d.run({"check"}), kOk) << d.out();
}

// 中国.INI and 日本.INI would both come to ??.INI, the raw \xFF.INI to ?.INI: each
// file a list would take in is named once, with the bytes that do not convert
// escaped, while CAFÉ.INI is an ordinary DOS name.
TEST(SetupCheck, NamesEachFileWhoseHostNameCodePage850CannotHold) {
  SetupDrive d;
  healthy_setup(d);
  // Adds *.* as P2 beside the *.INI of P1. The .INI names below are thus matched by both entries,
  // which puts the rule of naming each file once to the test, while the .TXT name is reached
  // through P2 alone.
  ASSERT_EQ(d.run({"include", "3", "C:\\WINDOWS\\*.*"}), kOk);
  for (const char* name : {"\xE4\xB8\xAD\xE5\x9B\xBD.INI", "\xE6\x97\xA5\xE6\x9C\xAC.INI", "\xFF.INI",
                           "\xE4\xB8\xAD.TXT", "CAF\xC3\x89.INI"})
    d.write(std::string("WINDOWS/") + name, "x");
  // No include entry covers this folder and no file list names the file, so its line shows that
  // check looks through the configuration directory as well.
  d.write("SWAPDESK/SWD3/\xFF.TXT", "stray");
  // Builds one whole output line, so the comparison below covers the wording and the number of
  // lines.
  auto line = [](const std::string& name, const std::string& folder) {
    return "problem: the file " + name + " in " + folder +
           " has a host name that code page 850 cannot hold: no DOS name reaches it, so no switch saves or "
           "restores it\n";
  };
  EXPECT_EQ(d.run({"check"}), kRefused);
  // The order counts too: first the .INI names in byte order, then the .TXT name that only P2
  // adds, and last the file in the configuration directory. The doubled backslashes stand for
  // escapes printed as text, such as \xFF in four characters. CAFÉ.INI has no line, since code
  // page 850 has a byte for É.
  EXPECT_EQ(d.out(), line("\\xE4\\xB8\\xAD\\xE5\\x9B\\xBD.INI", "C:\\WINDOWS\\") +
                         line("\\xE6\\x97\\xA5\\xE6\\x9C\\xAC.INI", "C:\\WINDOWS\\") +
                         line("\\xFF.INI", "C:\\WINDOWS\\") + line("\\xE4\\xB8\\xAD.TXT", "C:\\WINDOWS\\") +
                         line("\\xFF.TXT", "C:\\SWAPDESK\\SWD3\\"));
}

}  // namespace
}  // namespace setup
