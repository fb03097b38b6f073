// The configuration archives with the real PKZIP.EXE and PKUNZIP.EXE, found
// beside the test as beside the installed starter: compression on and off in
// each direction, archives of Info-ZIP zip, and an archiver that fails or leaves
// files out.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/error.h"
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
  for (const std::string& name : names_in(drive, "SWD")) EXPECT_FALSE(name.starts_with('~')) << name << " left behind";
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

TEST(SwitchArchiveRoundTrip, APackClearsWhatASaveCutOffLeft) {
  // A save cut off after its pack leaves the packed names in ~SWD3.PAK; the next
  // save deletes them, but not a folder that something else put there.
  struct Case {
    const char* name;
    std::vector<std::string> left;                  // below SWD/~SWD3.PAK/
    std::set<std::string> stays;                    // what ~SWD3.PAK holds after, if it stays
  } cases[] = {
      {"packed names and an archive", {"WIN.INI", "SYSTEM.INI", "SWD3.ZIP"}, {}},
      {"a folder of someone else's", {"WIN.INI", "SUB/MINE.TXT"}, {"SUB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drive drive;
    lay_out(drive, true);
    for (const std::string& name : c.left) drive.write("SWD/~SWD3.PAK/" + name, "left");
    dos::HostCommandRunner runner;
    Session run(drive, "", &runner);
    EXPECT_EQ(run.run("/5P").status, 0) << run.err();
    EXPECT_EQ(names_in(drive, "SWD/SWD3"), std::set<std::string>{"SWD3.ZIP"});
    EXPECT_EQ(zip_entries(drive.host("SWD/SWD3/SWD3.ZIP")), (std::set<std::string>{"SYSTEM.INI", "WIN.INI"}));
    EXPECT_FALSE(std::filesystem::exists(drive.host("SWD/~SWD3.NEW")));
    if (c.stays.empty()) {
      EXPECT_FALSE(std::filesystem::exists(drive.host("SWD/~SWD3.PAK")));
    } else {
      EXPECT_EQ(names_in(drive, "SWD/~SWD3.PAK"), c.stays);
    }
  }
}

TEST(SwitchArchiveRoundTrip, AConfigurationWithNothingToSaveSwitchesBothWays) {
  // Include lists that name nothing leave nothing to pack: the save empties the
  // configuration, its old archive too, and the switch goes on both ways.
  Drive drive;
  lay_out(drive, true);
  drive.write("SWD/INCLGLBL.INI", "[INCLUDE]\r\nNumber=0\r\n");
  drive.write("SWD/SWD3/WIN.INI", "[windows]\r\nstale=1\r\n");
  zip_with_info_zip(drive, "SWD/SWD3", "SWD3.ZIP", {"WIN.INI"});
  std::filesystem::remove(drive.host("SWD/SWD3/WIN.INI"));
  drive.write("SWD/FILES3.INI", "[Copy_Files]\r\nNumber=1\r\nS1=WIN.INI\r\nD1=C:\\WINDOWS\\WIN.INI\r\n");
  dos::HostCommandRunner runner;
  {
    Session run(drive, "", &runner);
    EXPECT_EQ(run.run("/5P").status, 0) << run.err();
  }
  EXPECT_EQ(names_in(drive, "SWD/SWD3"), std::set<std::string>{});
  EXPECT_EQ(names_in(drive, "SWD/SWD5"), std::set<std::string>{"SWD5.ZIP"});
  EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), kSavedWinIni);
  Session run(drive, "", &runner);
  EXPECT_EQ(run.run("/3P").status, 0) << run.err();
  EXPECT_EQ(run.setting("SWD_CURRENT"), "3");
  EXPECT_EQ(names_in(drive, "SWD/SWD3"), std::set<std::string>{});
  EXPECT_EQ(names_in(drive, "SWD/SWD5"), std::set<std::string>{});
  EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), kSavedWinIni);
  for (const std::string& name : names_in(drive, "SWD")) EXPECT_FALSE(name.starts_with('~')) << name << " left behind";
}

TEST(SwitchArchiveRoundTrip, EntriesTheFileListDoesNotNameLeaveWithTheUnpackedCopies) {
  Drive drive;
  lay_out(drive, true);
  drive.write("SWD/SWD5/EXTRA.DAT", "not in the file list");
  zip_with_info_zip(drive, "SWD/SWD5", "SWD5.ZIP", {"WIN.INI", "SYSTEM.INI", "EXTRA.DAT"});
  for (const char* name : {"WIN.INI", "SYSTEM.INI", "EXTRA.DAT"}) std::filesystem::remove(drive.host("SWD/SWD5/" + std::string(name)));
  dos::HostCommandRunner runner;
  Session run(drive, "", &runner);
  EXPECT_EQ(run.run("/5P").status, 0) << run.err();
  EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), kSavedWinIni);
  EXPECT_EQ(names_in(drive, "SWD/SWD5"), std::set<std::string>{"SWD5.ZIP"});
  EXPECT_EQ(zip_entries(drive.host("SWD/SWD5/SWD5.ZIP")), (std::set<std::string>{"EXTRA.DAT", "SYSTEM.INI", "WIN.INI"}))
      << "the archive keeps every entry";
  EXPECT_FALSE(drive.read("WINDOWS/EXTRA.DAT")) << "an entry the list does not name is put nowhere";
}

TEST(SwitchArchiveRoundTrip, ASavePacksAFreshArchiveOfTheSavedFilesAlone) {
  // PKZIP keeps an existing archive's other entries; a save packs a new archive
  // in its own folder instead of updating the one it replaces, so a file no
  // longer saved leaves the archive.
  Drive drive;
  lay_out(drive, true);
  drive.write("SWD/SWD3/WIN.INI", "old win");
  drive.write("SWD/SWD3/GONE.INI", "no longer saved");
  zip_with_info_zip(drive, "SWD/SWD3", "SWD3.ZIP", {"WIN.INI", "GONE.INI"});
  for (const char* name : {"WIN.INI", "GONE.INI"}) std::filesystem::remove(drive.host("SWD/SWD3/" + std::string(name)));
  drive.write("WINDOWS/WIN.INI", kWinIni);
  dos::HostCommandRunner runner;
  Session run(drive, "", &runner);
  EXPECT_EQ(run.run("/5P").status, 0) << run.err();
  EXPECT_EQ(names_in(drive, "SWD/SWD3"), std::set<std::string>{"SWD3.ZIP"});
  EXPECT_EQ(zip_entries(drive.host("SWD/SWD3/SWD3.ZIP")), (std::set<std::string>{"SYSTEM.INI", "WIN.INI"}));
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
  BlockedArchive runner(drive.host("SWD/~SWD3.NEW/SWD3.ZIP"));
  Session run(drive, "y\n", &runner);
  EXPECT_EQ(run.run("/5P").status, 1);
  ASSERT_EQ(runner.statuses.size(), 1u) << "nothing is unpacked after the failed save";
  EXPECT_NE(runner.statuses.front(), 0) << "PKZIP.EXE could not write";
  EXPECT_NE(run.err().find(testing::file_error_text("C:\\SWD\\~SWD3.NEW\\SWD3.ZIP", "Device I/O error")),
            std::string::npos)
      << run.err();
  EXPECT_EQ(drive.read("SWD/SWD3/WIN.INI"), "previous copy");
  EXPECT_FALSE(drive.read("SWD/FILES3.INI"));
  EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), kWinIni);
  EXPECT_EQ(run.setting("SWD_CURRENT"), "3");
}

// Every file below a host folder with its bytes, mode and, where it is one the
// saved copies carry (before 2001), its modification time.
std::map<std::string, std::string> files_below(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    struct stat st;
    if (::lstat(e.path().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    const bool saved_time = st.st_mtim.tv_sec < 978307200;
    files[std::filesystem::relative(e.path(), root)] =
        testkit::read_file(e.path()).value_or("(unreadable)") + " mode " + std::to_string(st.st_mode & 07777) +
        " time " + (saved_time ? std::to_string(st.st_mtim.tv_sec) : "of the run");
  }
  return files;
}

constexpr timespec kWinTime{946684800, 0}, kSystemTime{946771200, 0};  // 2000-01-01 and the day after

// Compression on, no save of configuration 3, and configuration 5 kept as its
// archive (packed by Info-ZIP zip from copies with modes and times of their own).
void lay_out_packed(const Drive& drive) {
  lay_out(drive, true);
  drive.write("SWD/KTOSWD.INI",
              "[Swapdesk_Setup]\r\nActive3=-1\r\nActive5=-1\r\nSWD_CURRENT=3\r\nsos3=0\r\nCompress_Configs=1\r\n");
  std::filesystem::permissions(drive.host("SWD/SWD5/WIN.INI"), std::filesystem::perms(0640));
  std::filesystem::permissions(drive.host("SWD/SWD5/SYSTEM.INI"), std::filesystem::perms(0600));
  drive.set_mtime("SWD/SWD5/WIN.INI", kWinTime);
  drive.set_mtime("SWD/SWD5/SYSTEM.INI", kSystemTime);
  zip_with_info_zip(drive, "SWD/SWD5", "SWD5.ZIP", {"WIN.INI", "SYSTEM.INI"});
  for (const char* f : {"WIN.INI", "SYSTEM.INI"}) std::filesystem::remove(drive.host("SWD/SWD5/") / f);
}

// Whether a rename's host path is that of a file in configuration 5's directory.
bool from_config5(const Drive& drive, dos::Op op, const std::string& host) {
  return op == dos::Op::Rename && std::filesystem::path(host).parent_path() == drive.host("SWD/SWD5");
}

// The restore of a packed configuration moves the copies it unpacked into place,
// as it deletes them right afterwards. Each case ends as the copying restore
// ends it (here the copy that follows each move the system refuses as across
// file systems): the Windows files with their bytes, modes and times, the
// configuration directory and its archive, the file list, SWD_CURRENT, the
// reports and the exit status.
TEST(SwitchArchiveMove, ARestoreThatMovesEndsAsTheCopyingRestore) {
  const std::filesystem::path tmpfs = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "";
  struct Case {
    const char* name;
    std::vector<std::string> targets;  // of WIN.INI, SYSTEM.INI and then WIN.INI again, as many as given
    std::function<void(const Drive&)> arrange;
    int status;
    int tried;  // the moves the restore tries
    std::filesystem::path d_parent = {};  // the folder that holds drive D:'s
  } cases[] = {
      {"over the Windows files", {"C:\\WINDOWS\\WIN.INI", "C:\\WINDOWS\\SYSTEM.INI"}, {}, 0, 2},
      {"over a Windows file spelt otherwise", {"C:\\WINDOWS\\WIN.INI", "C:\\WINDOWS\\SYSTEM.INI"},
       [](const Drive& d) { std::filesystem::rename(d.host("WINDOWS/SYSTEM.INI"), d.host("WINDOWS/system.ini")); }, 0,
       2},
      {"over a read-only Windows file", {"C:\\WINDOWS\\WIN.INI", "C:\\WINDOWS\\SYSTEM.INI"},
       [](const Drive& d) { std::filesystem::permissions(d.host("WINDOWS/SYSTEM.INI"), std::filesystem::perms(0444)); },
       1, 1},
      {"into a missing folder", {"C:\\WINDOWS\\WIN.INI", "C:\\NONE\\SYSTEM.INI"}, {}, 1, 2},
      {"onto drive D: of another file system", {"C:\\WINDOWS\\WIN.INI", "D:\\SYSTEM.INI"}, {}, 0, 1, tmpfs},
      {"onto drive D: of the same file system", {"C:\\WINDOWS\\WIN.INI", "D:\\SYSTEM.INI"}, {}, 0, 1},
      {"with a name given twice", {"C:\\WINDOWS\\WIN.INI", "C:\\WINDOWS\\SYSTEM.INI", "C:\\WINDOWS\\WIN2.INI"}, {},
       0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct End {
      int status, tried;
      std::string err;
      std::map<std::string, std::string> c, d;
    };
    const auto restore = [&](bool refuse_moves) {
      Drive drive;
      const testkit::TempDrive d = c.d_parent.empty() ? testkit::TempDrive() : testkit::TempDrive(c.d_parent);
      drive.env().set("SWD_DRIVE_D", d.root().string());
      lay_out_packed(drive);
      std::string list = "[Copy_Files]\r\nNumber=" + std::to_string(c.targets.size()) + "\r\n";
      for (std::size_t k = 0; k < c.targets.size(); ++k) {
        const std::string n = std::to_string(k + 1);
        list += "S" + n + "=" + (k == 1 ? "SYSTEM.INI" : "WIN.INI") + "\r\nD" + n + "=" + c.targets[k] + "\r\n";
      }
      drive.write("SWD/FILES5.INI", list);
      if (c.arrange) c.arrange(drive);
      dos::HostCommandRunner runner;
      Session run(drive, "y\ny\n", &runner);
      int tried = 0;
      run.fs().set_fault_hook([&](dos::Op op, const std::string& host) -> std::optional<int> {
        if (!from_config5(drive, op, host)) return std::nullopt;
        ++tried;
        return refuse_moves ? std::optional<int>(dos::map_errno(EXDEV)) : std::nullopt;
      });
      const int status = run.run("/5P").status;
      return End{status, tried, run.err(), files_below(drive.root()), files_below(d.root())};
    };
    const End copied = restore(true), moved = restore(false);
    EXPECT_EQ(moved.status, c.status) << moved.err;
    EXPECT_EQ(moved.tried, c.tried);
    EXPECT_EQ(moved.c.at("WINDOWS/WIN.INI"), std::string(kSavedWinIni) + " mode 416 time 946684800");
    EXPECT_EQ(moved.c, copied.c);
    EXPECT_EQ(moved.d, copied.d);
    EXPECT_EQ(moved.status, copied.status);
    EXPECT_EQ(moved.err, copied.err);
  }
}

// The restore that moves records so in the journal (Packed) before its first
// move. Cut off after one, the next run unpacks the whole archive again and
// completes the switch; without the archive it puts nothing more in place and
// the record stands.
TEST(SwitchArchiveMove, ACutMovingRestoreIsCompletedFromTheArchiveAlone) {
  const std::string journal = "[Switch_Journal]\r\nStep=Restore\r\nConfig=5\r\nSource=3\r\nPacked=1\r\n";
  dos::HostCommandRunner runner;
  {
    Drive drive;
    lay_out_packed(drive);
    Session run(drive, "", &runner);
    std::vector<std::optional<std::string>> journals;
    run.fs().set_fault_hook([&](dos::Op op, const std::string& host) -> std::optional<int> {
      if (from_config5(drive, op, host)) journals.push_back(drive.read("SWD/SWDJRNL.INI"));
      return std::nullopt;
    });
    EXPECT_EQ(run.run("/5P").status, 0) << run.err();
    EXPECT_EQ(journals, (std::vector<std::optional<std::string>>(2, journal)));
  }
  for (const bool archive_kept : {true, false}) {
    SCOPED_TRACE(archive_kept ? "archive kept" : "archive gone");
    Drive drive;
    lay_out_packed(drive);
    // The cut run moved WIN.INI into place and left SYSTEM.INI unpacked.
    drive.write("WINDOWS/WIN.INI", kSavedWinIni);
    drive.write("SWD/SWD5/SYSTEM.INI", kSavedSystemIni);
    drive.write("SWD/SWDJRNL.INI", journal);
    if (!archive_kept) std::filesystem::remove(drive.host("SWD/SWD5/SWD5.ZIP"));
    Session run(drive, "", &runner);
    EXPECT_EQ(run.run("/5P").status, archive_kept ? 0 : 1) << run.err();
    if (archive_kept) {
      EXPECT_EQ(drive.read("WINDOWS/SYSTEM.INI"), kSavedSystemIni);
      EXPECT_EQ(files_below(drive.host("SWD/SWD5")).size(), 1u) << "the archive alone";
      EXPECT_EQ(run.setting("SWD_CURRENT"), "5");
      EXPECT_FALSE(drive.exists("SWD/SWDJRNL.INI"));
    } else {
      EXPECT_EQ(run.err(), testing::file_error_text("C:\\SWD\\SWD5\\SWD5.ZIP", "Device I/O error"));
      EXPECT_EQ(drive.read("WINDOWS/SYSTEM.INI"), "[boot]\r\n");
      EXPECT_EQ(drive.read("SWD/SWD5/SYSTEM.INI"), kSavedSystemIni);
      EXPECT_EQ(run.setting("SWD_CURRENT"), "3");
      EXPECT_EQ(drive.read("SWD/SWDJRNL.INI"), journal);
    }
    EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), kSavedWinIni);
  }
}

}  // namespace
}  // namespace starter
