// Saves on a drive with symbolic links that lead out of it, run whole in-process
// in line mode: nothing outside the drive's folder is deleted, written or saved.
#include <filesystem>
#include <map>
#include <string>

#include <zip.h>

#include <gtest/gtest.h>

#include "starter/starter_testing.h"

namespace starter {
namespace {

namespace fs = std::filesystem;
using testing::Drive;
using testing::Session;
using testkit::RecordingRunner;

// A folder outside the drive holding files that look like configuration 3's
// saved copies and archive, and others that a save would take for strays.
class Outside : public testkit::TempDrive {
 public:
  Outside() {
    for (const char* file : {"WIN.INI", "SYSTEM.INI", "NOTES.TXT", "BUDGET.XLS", "SWD3.ZIP", "CONTROL.INI"})
      write(file, std::string("outside ") + file);
  }
  // Every entry with its content.
  std::map<std::string, std::string> now() const {
    std::map<std::string, std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(root()))
      entries[fs::relative(e.path(), root()).string()] = testkit::read_file(e.path()).value_or("");
    return entries;
  }
};

// Configuration 3, current, saving every INI file of C:\WINDOWS.
void lay_out(const Drive& drive, bool compress) {
  drive.setup({"Active3=-1", "SWD_CURRENT=3", compress ? "Compress_Configs=1" : "Compress_Configs=0",
               "PKZIP_Path=C:\\PK\\"});
  drive.write("SWD/INCLGLBL.INI", "[INCLUDE]\r\nNumber=1\r\nP1=C:\\WINDOWS\\*.INI\r\n");
  drive.write("WINDOWS/SYSTEM.INI", "[boot]\r\n");
  for (const char* program : {"PK/PKZIP.EXE", "PK/PKUNZIP.EXE"}) {
    drive.write(program, "");
    fs::permissions(drive.host(program), fs::perms::owner_exec, fs::perm_options::add);
  }
}

// Has the runner pack as PKZIP.EXE would, through the run's file system: the
// files of the pattern named second into the archive named first. It records
// the names it packs in `packed`.
void pack_through(Session& run, RecordingRunner& runner, std::string& packed) {
  runner.act = [&run, &packed](const dos::Command& command) {
    if (command.program.filename() != "PKZIP.EXE") return;
    const std::string& pattern = command.args.at(1);
    const std::string dir = pattern.substr(0, pattern.rfind('\\') + 1);
    int error = 0;
    zip_t* zip = zip_open(run.fs().host_path(command.args.at(0)).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const std::string& name : run.fs().find_files(pattern)) {
      packed += name + " ";
      zip_source_t* file = zip_source_file(zip, run.fs().host_path(dir + name).c_str(), 0, -1);
      ASSERT_GE(zip_file_add(zip, name.c_str(), file, 0), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
  };
}

TEST(SwitchLinks, ASaveIntoADirectoryThatLeadsOutWritesNothingThere) {
  for (const bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "compressed" : "plain copies");
    Drive drive;
    const Outside outside;
    lay_out(drive, compress);
    fs::create_directory_symlink(outside.root(), drive.host("SWD/SWD3"));
    const auto before = outside.now();
    RecordingRunner runner;
    Session run(drive, "y\ny\ny\n", &runner);
    std::string packed;
    pack_through(run, runner, packed);
    EXPECT_EQ(run.run("/3S").status, 1);
    EXPECT_NE(run.err().find("Path not found"), std::string::npos) << run.err();
    EXPECT_EQ(outside.now(), before);
  }
}

TEST(SwitchLinks, AWindowsFileThatLeadsOutIsNotSaved) {
  for (const bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "compressed" : "plain copies");
    Drive drive;
    const Outside outside;
    lay_out(drive, compress);
    fs::create_directories(drive.host("SWD/SWD3"));
    fs::create_symlink(outside.root() / "CONTROL.INI", drive.host("WINDOWS/CONTROL.INI"));
    RecordingRunner runner;
    Session run(drive, "", &runner);
    std::string packed;
    pack_through(run, runner, packed);
    EXPECT_EQ(run.run("/3S").status, 0) << run.err();
    EXPECT_EQ(drive.read("SWD/FILES3.INI").value_or("").find("CONTROL"), std::string::npos);
    EXPECT_FALSE(drive.read("SWD/SWD3/CONTROL.INI"));
    if (compress) {
      EXPECT_EQ(packed, "SWDUSER.INI SYSTEM.INI WIN.INI ");
      EXPECT_TRUE(drive.read("SWD/SWD3/SWD3.ZIP"));
    } else {
      EXPECT_EQ(drive.read("SWD/SWD3/SYSTEM.INI"), "[boot]\r\n");
    }
  }
}

}  // namespace
}  // namespace starter
