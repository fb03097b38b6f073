// The configuration archives with the real PKZIP.EXE and PKUNZIP.EXE, found
// beside the test as beside the installed starter: compression on and off in
// each direction, archives of Info-ZIP zip, and an archiver that fails or leaves
// files out.
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "starter/starter_testing.h"
#include "testing/child.h"

namespace starter {
namespace {

using testing::Drive;
using testing::Session;

constexpr std::string_view kWinIni = "[windows]\r\n";
constexpr std::string_view kSavedWinIni = "[windows]\r\nsaved=5\r\n";
constexpr std::string_view kSavedSystemIni = "[boot]\r\nshell=progman.exe\r\n";

// Configurations 3 (current) and 5; every configuration saves WIN.INI and
// SYSTEM.INI of C:\WINDOWS, and configuration 5 holds its copies as plain files.
// The archiver programs see the drive through the process environment.
void lay_out(const Drive& drive, bool compress) {
  drive.write("SWD/KTOSWD.INI", std::string("[Swapdesk_Setup]\r\nActive3=-1\r\nActive5=-1\r\nSWD_CURRENT=3\r\n") +
                                    "Compress_Configs=" + (compress ? "1" : "0") + "\r\n");
  drive.write("WINDOWS/SYSTEM.INI", "[boot]\r\n");
  drive.write("SWD/INCLGLBL.INI",
              "[INCLUDE]\r\nNumber=2\r\nP1=C:\\WINDOWS\\WIN.INI\r\nP2=C:\\WINDOWS\\SYSTEM.INI\r\n");
  std::filesystem::create_directories(drive.host("SWD/SWD3"));
  drive.write("SWD/SWD5/WIN.INI", kSavedWinIni);
  drive.write("SWD/SWD5/SYSTEM.INI", kSavedSystemIni);
  drive.write("SWD/FILES5.INI",
              "[Copy_Files]\r\nNumber=2\r\nS1=WIN.INI\r\nD1=C:\\WINDOWS\\WIN.INI\r\nS2=SYSTEM.INI\r\n"
              "D2=C:\\WINDOWS\\SYSTEM.INI\r\n");
  setenv("SWD_DRIVE_C", drive.root().c_str(), 1);
}

// The host names in a folder of the drive.
std::set<std::string> names_in(const Drive& drive, std::string_view folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(drive.host(folder))) names.insert(e.path().filename());
  return names;
}

// The entry names of an archive as Info-ZIP unzip lists them.
std::set<std::string> zip_entries(const std::filesystem::path& archive) {
  std::set<std::string> names;
  std::istringstream lines(testkit::run({.program = "unzip", .args = {"-Z1", archive.string()}}).out);
  for (std::string name; std::getline(lines, name);) {
    if (!name.empty() && name.back() == '\r') name.pop_back();
    names.insert(name);
  }
  return names;
}

// Packs files of a configuration directory with Info-ZIP zip, names only.
void zip_with_info_zip(const Drive& drive, std::string_view folder, std::string_view archive,
                       const std::vector<std::string>& files) {
  std::vector<std::string> args{"-q", "-j", std::string(archive)};
  args.insert(args.end(), files.begin(), files.end());
  const testkit::Outcome zip = testkit::run({.program = "zip", .args = args, .cwd = drive.host(folder)});
  ASSERT_EQ(zip.status, 0) << zip.err;
}

TEST(SwitchArchiveRoundTrip, CompressionOnPacksBothConfigurations) {
  Drive drive;
  lay_out(drive, true);
  dos::HostCommandRunner runner;
  {
    Session run(drive, "", &runner);
    EXPECT_EQ(run.run("/5P").status, 0) << run.err();
  }
  // Configuration 3 saved and packed; configuration 5, plain until now, restored
  // and packed afterwards.
  EXPECT_EQ(names_in(drive, "SWD/SWD3"), std::set<std::string>{"SWD3.ZIP"});
  EXPECT_EQ(zip_entries(drive.host("SWD/SWD3/SWD3.ZIP")), (std::set<std::string>{"SYSTEM.INI", "WIN.INI"}));
  EXPECT_EQ(names_in(drive, "SWD/SWD5"), std::set<std::string>{"SWD5.ZIP"});
  EXPECT_EQ(zip_entries(drive.host("SWD/SWD5/SWD5.ZIP")), (std::set<std::string>{"SYSTEM.INI", "WIN.INI"}));
  EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), kSavedWinIni);
  EXPECT_EQ(drive.read("WINDOWS/SYSTEM.INI"), kSavedSystemIni);
  // And back: configuration 3 comes out of its archive, which stays alone.
  Session run(drive, "", &runner);
  EXPECT_EQ(run.run("/3P").status, 0) << run.err();
  EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), kWinIni);
  EXPECT_EQ(drive.read("WINDOWS/SYSTEM.INI"), "[boot]\r\n");
  EXPECT_EQ(names_in(drive, "SWD/SWD3"), std::set<std::string>{"SWD3.ZIP"});
  EXPECT_EQ(names_in(drive, "SWD/SWD5"), std::set<std::string>{"SWD5.ZIP"});
  EXPECT_EQ(run.fs().current_dir(), "\\SWD");
  EXPECT_EQ(run.setting("SWD_CURRENT"), "3");
}

TEST(SwitchArchiveRoundTrip, CompressionOffUnpacksForGoodOnlyWhenComplete) {
  // An archive without every file of the file list is no restore at all.
  struct Case {
    std::vector<std::string> archived;
    bool restored;
  } cases[] = {{{"WIN.INI", "SYSTEM.INI"}, true}, {{"WIN.INI"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archived.size());
    Drive drive;
    lay_out(drive, false);
    zip_with_info_zip(drive, "SWD/SWD5", "SWD5.ZIP", c.archived);
    for (const char* f : {"WIN.INI", "SYSTEM.INI"}) std::filesystem::remove(drive.host("SWD/SWD5/") / f);
    dos::HostCommandRunner runner;
    Session run(drive, "", &runner);
    EXPECT_EQ(run.run("/5P").status, c.restored ? 0 : 1) << run.err();
    EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), c.restored ? kSavedWinIni : kWinIni);
    EXPECT_EQ(drive.read("SWD/SWD5/SWD5.ZIP").has_value(), !c.restored) << "unpacked for good, or kept";
    EXPECT_EQ(run.setting("SWD_CURRENT"), c.restored ? "5" : "3");
    if (c.restored) {
      EXPECT_EQ(drive.read("SWD/SWD5/WIN.INI"), kSavedWinIni) << "the plain copies stay";
    } else {
      EXPECT_EQ(run.err(), testing::file_error_text("C:\\SWD\\SWD5\\SWD5.ZIP", "Device I/O error"));
    }
    EXPECT_EQ(names_in(drive, "SWD/SWD3"), (std::set<std::string>{"SYSTEM.INI", "WIN.INI"}));
  }
}

// Puts a folder where the archive is to be written before the archiver runs,
// so that the real PKZIP.EXE fails to write it.
class BlockedArchive : public dos::HostCommandRunner {
 public:
  explicit BlockedArchive(std::filesystem::path archive) : archive_(std::move(archive)) {}
  int run(const dos::Command& command) override {
    std::filesystem::create_directories(archive_);
    statuses.push_back(HostCommandRunner::run(command));
    return statuses.back();
  }
  std::vector<int> statuses;

 private:
  std::filesystem::path archive_;
};

TEST(SwitchArchiveFailure, AFailedPackKeepsThePreviousCopies) {
  Drive drive;
  lay_out(drive, true);
  drive.write("SWD/SWD3/WIN.INI", "previous copy");
  BlockedArchive runner(drive.host("SWD/SWD3/~NEW/SWD3.ZIP"));
  Session run(drive, "y\n", &runner);
  EXPECT_EQ(run.run("/5P").status, 1);
  ASSERT_EQ(runner.statuses.size(), 1u) << "nothing is unpacked after the failed save";
  EXPECT_NE(runner.statuses.front(), 0) << "PKZIP.EXE could not write";
  EXPECT_NE(run.err().find(testing::file_error_text("C:\\SWD\\SWD3\\~NEW\\SWD3.ZIP", "Device I/O error")),
            std::string::npos)
      << run.err();
  EXPECT_EQ(drive.read("SWD/SWD3/WIN.INI"), "previous copy");
  EXPECT_FALSE(drive.read("SWD/FILES3.INI"));
  EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), kWinIni);
  EXPECT_EQ(run.setting("SWD_CURRENT"), "3");
}

}  // namespace
}  // namespace starter
