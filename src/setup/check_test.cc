#include <gtest/gtest.h>
#include <zip.h>

#include "setup/commands.h"
#include "setup/setup_fixture.h"

namespace setup {
namespace {

// Configuration 3, active, saving C:\WINDOWS\*.INI, with both copies in place.
void healthy_setup(SetupDrive& d) {
  ASSERT_EQ(d.run({"new", "3", "Office", "C:\\WINDOWS\\*.INI"}), kOk);
  d.write("SWAPDESK/SWD3/WIN.INI", "saved");
  d.write("SWAPDESK/SWD3/SYSTEM.INI", "saved");
  d.write("SWAPDESK/FILES3.INI",
          "[COPY_FILES]\r\nS1=WIN.INI\r\nD1=C:\\WINDOWS\\WIN.INI\r\nS2=SYSTEM.INI\r\n"
          "D2=C:\\WINDOWS\\SYSTEM.INI\r\nNUMBER=2\r\n");
}

void write_zip(const std::filesystem::path& path, const char* name, const std::string& data) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_TRUE(zip);
  zip_source_t* source = zip_source_buffer(zip, data.data(), data.size(), 0);
  const zip_int64_t index = zip_file_add(zip, name, source, 0);
  ASSERT_GE(index, 0);
  // Stored, not deflated, so that a changed byte of the data shows as a wrong CRC.
  ASSERT_EQ(zip_set_file_compression(zip, index, ZIP_CM_STORE, 0), 0);
  ASSERT_EQ(zip_close(zip), 0);
}

TEST(SetupCheck, FindsNothingInAHealthySetup) {
  SetupDrive d;
  healthy_setup(d);
  EXPECT_EQ(d.run({"check"}), kOk);
  EXPECT_EQ(d.out(), "No problems found.\n");
}

TEST(SetupCheck, ReportsEachProblemAndFails) {
  struct Case {
    const char* what;
    void (*spoil)(SetupDrive&);
    const char* report;
  } cases[] = {
      {"missing directory", [](SetupDrive& d) { std::filesystem::remove_all(d.host("SWAPDESK/SWD3")); },
       "configuration 3: its configuration directory C:\\SWAPDESK\\SWD3\\ is missing"},
      {"include matching nothing",
       [](SetupDrive& d) { ASSERT_EQ(d.run({"include", "--global", "C:\\DOS\\*.BAT"}), kOk); },
       "entry P1 of the global include list, C:\\DOS\\*.BAT, matches no file"},
      {"active of 1",
       [](SetupDrive& d) { ASSERT_EQ(d.run({"new", "4", "Four", "C:\\WINDOWS\\*.INI"}), kOk);
                           d.write("SWAPDESK/KTOSWD.INI", "[Swapdesk_Setup]\r\nActive3=-1\r\nActive4=1\r\n"); },
       "Active4 is 1"},
      {"missing copy", [](SetupDrive& d) { std::filesystem::remove(d.host("SWAPDESK/SWD3/WIN.INI")); },
       "its file list names WIN.INI (from C:\\WINDOWS\\WIN.INI), which is neither in"},
      {"archive with a bad entry",
       [](SetupDrive& d) {
         write_zip(d.host("SWAPDESK/SWD3/SWD3.ZIP"), "WIN.INI", std::string(5000, 'w'));
         std::string bytes = d.read("SWAPDESK/SWD3/SWD3.ZIP");
         bytes[100] = static_cast<char>(bytes[100] ^ 0x55);  // inside the stored data
         d.write("SWAPDESK/SWD3/SWD3.ZIP", bytes);
       },
       "entry WIN.INI of C:\\SWAPDESK\\SWD3\\SWD3.ZIP does not test clean"},
      {"missing group file",
       [](SetupDrive& d) {
         d.write("SWAPDESK/INCL3.INI", "[INCLUDE]\r\nNumber=1\r\nP1=C:\\WINDOWS\\*.INI\r\nProgman=1\r\n");
         d.write("WINDOWS/PROGMAN.INI", "[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\n");
       },
       "the group file C:\\WINDOWS\\MAIN.GRP, named in progman.ini, is missing"},
  };
  for (const Case& c : cases) {
    SetupDrive d;
    healthy_setup(d);
    c.spoil(d);
    EXPECT_EQ(d.run({"check"}), kRefused) << c.what << "\n" << d.out();
    EXPECT_NE(d.out().find(c.report), std::string::npos) << c.what << "\n" << d.out();
  }
}

TEST(SetupCheck, AcceptsCopiesKeptInACleanArchive) {
  SetupDrive d;
  healthy_setup(d);
  std::filesystem::remove(d.host("SWAPDESK/SWD3/WIN.INI"));
  write_zip(d.host("SWAPDESK/SWD3/SWD3.ZIP"), "win.ini", "saved");
  EXPECT_EQ(d.run({"check"}), kOk) << d.out();
}

// 中国.INI and 日本.INI would both come to ??.INI, the raw \xFF.INI to ?.INI: each
// file a list would take in is named once, with the bytes that do not convert
// escaped, while CAFÉ.INI is an ordinary DOS name.
TEST(SetupCheck, NamesEachFileWhoseHostNameCodePage850CannotHold) {
  SetupDrive d;
  healthy_setup(d);
  ASSERT_EQ(d.run({"include", "3", "C:\\WINDOWS\\*.*"}), kOk);
  for (const char* name : {"\xE4\xB8\xAD\xE5\x9B\xBD.INI", "\xE6\x97\xA5\xE6\x9C\xAC.INI", "\xFF.INI",
                           "\xE4\xB8\xAD.TXT", "CAF\xC3\x89.INI"})
    d.write(std::string("WINDOWS/") + name, "x");
  d.write("SWAPDESK/SWD3/\xFF.TXT", "stray");
  auto line = [](const std::string& name, const std::string& folder) {
    return "problem: the file " + name + " in " + folder +
           " has a host name that code page 850 cannot hold: no DOS name reaches it, so no switch saves or "
           "restores it\n";
  };
  EXPECT_EQ(d.run({"check"}), kRefused);
  EXPECT_EQ(d.out(), line("\\xE4\\xB8\\xAD\\xE5\\x9B\\xBD.INI", "C:\\WINDOWS\\") +
                         line("\\xE6\\x97\\xA5\\xE6\\x9C\\xAC.INI", "C:\\WINDOWS\\") +
                         line("\\xFF.INI", "C:\\WINDOWS\\") + line("\\xE4\\xB8\\xAD.TXT", "C:\\WINDOWS\\") +
                         line("\\xFF.TXT", "C:\\SWAPDESK\\SWD3\\"));
}

}  // namespace
}  // namespace setup
