// Include entries and Program Manager group lines that name the data
// directory's own files, run whole in-process with the real PKZIP.EXE and
// PKUNZIP.EXE: a switch neither saves nor puts back the settings file, the
// lists or the configuration folders, however the entry spells their place
// (a wildcard over the data directory takes in only its other files).
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "starter/starter_testing.h"

namespace starter {
namespace {

namespace fs = std::filesystem;
using testing::Drive;
using testing::Session;

// Configuration 3 (current) saves C:\WINDOWS\WIN.INI and what the case adds;
// configuration 4 holds a saved WIN.INI and, as a hand-made file list may, an
// old copy of the settings file to be put back. Drive D: is drive C:'s folder.
struct Case {
  const char* entry;  // the own include entry of configuration 3, or none
  const char* group;  // a group line of PROGMAN.INI, or none
};

void lay_out(Drive& drive, bool compress, const Case& c) {
  drive.setup({"Active3=-1", "Active4=-1", "SWD_CURRENT=3", compress ? "Compress_Configs=1" : "Compress_Configs=0"});
  drive.env().set("SWD_DRIVE_D", drive.root().string());
  setenv("SWD_DRIVE_C", drive.root().c_str(), 1);
  drive.write("WINDOWS/WIN.INI", "[windows]\r\nconfig=3\r\n");
  drive.write("WINDOWS/PROGMAN.INI", std::string("[Groups]\r\n") + (c.group ? "Group1=" + std::string(c.group) + "\r\n" : ""));
  drive.write("SWD/INCLGLBL.INI", "[INCLUDE]\r\nNumber=1\r\nP1=C:\\WINDOWS\\WIN.INI\r\n");
  drive.write("SWD/INCL3.INI", std::string("[INCLUDE]\r\nProgman=1\r\n") +
                                   (c.entry ? "Number=1\r\nP1=" + std::string(c.entry) + "\r\n" : ""));
  fs::create_directories(drive.host("SWD/SWD3"));
  drive.write("SWD/SWD4/WIN.INI", "[windows]\r\nconfig=4\r\n");
  drive.write("SWD/SWD4/KTOSWD.INI", "[Swapdesk_Setup]\r\nActive4=-1\r\nSWD_CURRENT=4\r\n");
  drive.write("SWD/FILES4.INI",
              "[Copy_Files]\r\nNumber=2\r\nS1=WIN.INI\r\nD1=C:\\WINDOWS\\WIN.INI\r\nS2=KTOSWD.INI\r\n"
              "D2=C:\\SWD\\KTOSWD.INI\r\n");
}

std::set<std::string> names_in(const Drive& drive, std::string_view folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(drive.host(folder))) names.insert(e.path().filename());
  return names;
}

// Runs the starter with the command string; every run must end with status 0.
void switch_by(const Drive& drive, std::string_view command) {
  dos::HostCommandRunner runner;
  Session run(drive, "", &runner);
  EXPECT_EQ(run.run(command).status, 0) << command << ": " << run.err();
}

TEST(SwitchDataDir, ASwitchNeitherSavesNorPutsBackTheDataDirectorysOwnFiles) {
  const Case cases[] = {
      {"C:\\SWD\\KTOSWD.INI", nullptr},
      {"C:\\SWD\\SWD3\\*.*", nullptr},
      {"c:\\swd\\*.ini", nullptr},
      {"D:\\SWD\\*.INI", nullptr},
      {nullptr, "C:\\SWD\\KTOSWD.INI"},
  };
  for (const bool compress : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(compress ? "compressed, " : "plain, ") + (c.entry ? c.entry : c.group));
      Drive drive;
      lay_out(drive, compress, c);
      // The first save leaves saved copies in SWD3\ for the second to meet.
      switch_by(drive, "/3S");
      switch_by(drive, "/4P");
      EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), "[windows]\r\nconfig=4\r\n");
      {
        Session edit(drive);
        EXPECT_EQ(edit.setting("Active3"), "-1") << "the old settings file was put back";
        common::ini_writeini_val(edit.rt(), common::catalog::kSetupSection, "SWD5_TXT", "Five", "C:\\SWD\\KTOSWD.INI");
      }
      switch_by(drive, "/3P");
      Session after(drive);
      EXPECT_EQ(after.setting("SWD5_TXT"), "Five");
      EXPECT_EQ(after.setting("SWD_CURRENT"), "3");
      EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), "[windows]\r\nconfig=3\r\n");
      EXPECT_EQ(drive.read("SWD/FILES3.INI"), "[COPY_FILES]\r\nS1=WIN.INI\r\nD1=C:\\WINDOWS\\WIN.INI\r\nNUMBER=1\r\n");
      EXPECT_EQ(names_in(drive, "SWD/SWD3"), std::set<std::string>{compress ? "SWD3.ZIP" : "WIN.INI"});
    }
  }
}

}  // namespace
}  // namespace starter
