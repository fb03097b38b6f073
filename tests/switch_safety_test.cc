// The switch when things go wrong, run whole in-process on a temporary drive in
// line mode: a switch cut off and completed by the next run, saves that leave
// the previous copies as they were, restores that count only when they happened,
// the flush before the program ends or hands over, and the exit status.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/error.h"
#include "starter/starter_testing.h"

namespace starter {
namespace {

namespace fs = std::filesystem;
using testing::Drive;
using testing::fail_create;
using testing::Session;
using testkit::RecordingRunner;

constexpr std::string_view kSystemIni = "[boot]\r\n";
constexpr std::string_view kWin3 = "[windows]\r\nsaved=3\r\n";
constexpr std::string_view kSystem3 = "[boot]\r\nsaved=3\r\n";
constexpr std::string_view kWin5 = "[windows]\r\nsaved=5\r\n";
constexpr std::string_view kSystem5 = "[boot]\r\nsaved=5\r\n";
constexpr std::string_view kFileList =
    "[Copy_Files]\r\nNumber=2\r\nS1=WIN.INI\r\nD1=C:\\WINDOWS\\WIN.INI\r\nS2=SYSTEM.INI\r\n"
    "D2=C:\\WINDOWS\\SYSTEM.INI\r\n";

// Configurations 3 (current, Windows files [windows] and [boot] in place) and 5,
// each with saved copies of WIN.INI and SYSTEM.INI and its file list; the given
// lines of the main settings file come first.
void lay_out(const Drive& drive, const std::vector<std::string>& setup = {}) {
  std::string settings = "[Swapdesk_Setup]\r\n";
  for (const std::string& line : setup) settings += line + "\r\n";
  drive.write("SWD/KTOSWD.INI", settings + "Active3=-1\r\nActive5=-1\r\nSWD_CURRENT=3\r\n");
  drive.write("WINDOWS/SYSTEM.INI", kSystemIni);
  drive.write("WINDOWS/SWDUSER.INI", "[SWDUSER]\r\nLAST_USER=\r\n");  // as every start writes it
  drive.write("SWD/INCLGLBL.INI",
              "[INCLUDE]\r\nNumber=2\r\nP1=C:\\WINDOWS\\SYSTEM.INI\r\nP2=C:\\WINDOWS\\WIN.INI\r\n");
  for (const auto& [n, win, system] : {std::tuple{"3", kWin3, kSystem3}, std::tuple{"5", kWin5, kSystem5}}) {
    drive.write("SWD/SWD" + std::string(n) + "/WIN.INI", win);
    drive.write("SWD/SWD" + std::string(n) + "/SYSTEM.INI", system);
    drive.write("SWD/FILES" + std::string(n) + ".INI", kFileList);
  }
}

// Archiver programs in C:\PK, for runners that only record.
void install_archivers(const Drive& drive) {
  for (const char* program : {"PK/PKZIP.EXE", "PK/PKUNZIP.EXE"}) {
    drive.write(program, "");
    fs::permissions(drive.host(program), fs::perms::owner_exec, fs::perm_options::add);
  }
}

// Every file below a folder of the drive with its content.
std::map<std::string, std::string> files_below(const Drive& drive, std::string_view folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(drive.host(folder))) {
    if (e.is_regular_file())
      files[fs::relative(e.path(), drive.root()).string()] = drive.read(fs::relative(e.path(), drive.root()).string()).value();
  }
  return files;
}

// The saved copies of configuration 3 and the Windows files, which a failed
// switch must leave as they were.
struct Kept {
  explicit Kept(const Drive& on)
      : drive(on), saved(files_below(on, "SWD/SWD3")), list(on.read("SWD/FILES3.INI")),
        windows(files_below(on, "WINDOWS")) {}
  void check() const {
    EXPECT_EQ(files_below(drive, "SWD/SWD3"), saved) << "configuration 3's saved copies";
    EXPECT_EQ(drive.read("SWD/FILES3.INI"), list);
    EXPECT_EQ(files_below(drive, "WINDOWS"), windows) << "the Windows files";
  }
  const Drive& drive;
  std::map<std::string, std::string> saved;
  std::optional<std::string> list;
  std::map<std::string, std::string> windows;
};

bool journal_stands(const Drive& drive) { return fs::exists(drive.host("SWD/SWDJRNL.INI")); }

TEST(SwitchJournal, ARestoreCutOffIsCompletedBeforeAnythingElse) {
  // The first run is stopped after it put WIN.INI of configuration 5 in place;
  // the next run, whatever its command, first completes the switch.
  struct Cut {
    const char* name;
    const char* fails;  // the host file whose creation fails
    const char* input;
    std::string_view system;  // SYSTEM.INI after the cut run
  } cuts[] = {
      {"No at the copy of SYSTEM.INI", "WINDOWS/.SYSTEM.INI", "n\n", kSystemIni},
      {"disk full at SWD_CURRENT", "KTOSWD.new", "y\n", kSystem5},
  };
  for (const Cut& cut : cuts) {
    for (const char* rerun : {"/5P", "/3P"}) {
      SCOPED_TRACE(::testing::Message() << cut.name << ", then " << rerun);
      Drive drive;
      lay_out(drive);
      RecordingRunner runner;
      {
        Session run(drive, cut.input, &runner);
        run.fs().set_fault_hook(fail_create(cut.fails, 61));
        EXPECT_EQ(run.run("/5P").status, 1);
        run.fs().set_fault_hook(nullptr);
        EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), kWin5);
        EXPECT_EQ(drive.read("WINDOWS/SYSTEM.INI"), cut.system);
        EXPECT_EQ(run.setting("SWD_CURRENT"), "3");
        EXPECT_TRUE(journal_stands(drive));
      }
      const auto saved3 = files_below(drive, "SWD/SWD3");
      EXPECT_EQ(saved3.at("SWD/SWD3/WIN.INI"), "[windows]\r\n") << "the cut run saved configuration 3";
      // As a cut would leave them before the replaced copies were deleted.
      drive.write("SWD/~SWD3.OLD/WIN.INI", kWin3);
      Session run(drive, "", &runner);
      EXPECT_EQ(run.run(rerun).status, 0) << run.err();
      EXPECT_FALSE(journal_stands(drive));
      EXPECT_FALSE(fs::exists(drive.host("SWD/~SWD3.OLD")));
      if (std::string_view(rerun) == "/5P") {
        EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), kWin5);
        EXPECT_EQ(drive.read("WINDOWS/SYSTEM.INI"), kSystem5);
        EXPECT_EQ(run.setting("SWD_CURRENT"), "5");
        EXPECT_EQ(files_below(drive, "SWD/SWD3"), saved3) << "the mixed files were not saved over configuration 3";
      } else {
        // Completed to 5, then switched on to 3: configuration 5 is saved as it
        // was restored, and 3 comes back as the cut run saved it.
        EXPECT_EQ(drive.read("SWD/SWD5/WIN.INI"), kWin5);
        EXPECT_EQ(drive.read("SWD/SWD5/SYSTEM.INI"), kSystem5);
        EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), "[windows]\r\n");
        EXPECT_EQ(drive.read("WINDOWS/SYSTEM.INI"), kSystemIni);
        EXPECT_EQ(run.setting("SWD_CURRENT"), "3");
      }
    }
  }
}

// The process id of a process that ran and ended.
pid_t ended_process() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST(SwitchJournal, TheFilesARunKilledOnTheWayLeftAreRemoved) {
  // A run killed in its restore into C:\WINDOWS and C:\APPS left the copies it
  // was writing there and a settings file it was rewriting; another run, still
  // writing (process 1 here), keeps its own.
  Drive drive;
  lay_out(drive);
  drive.write("SWD/SWD5/A.INI", "a5");
  drive.write("SWD/FILES5.INI", std::string(kFileList).replace(kFileList.find("Number=2"), 8, "Number=3") +
                                    "S3=A.INI\r\nD3=C:\\APPS\\A.INI\r\n");
  drive.write("SWD/SWDJRNL.INI", "[Switch_Journal]\r\nStep=Restore\r\nConfig=5\r\nSource=3\r\nPacked=0\r\n");
  const std::string dead = std::to_string(ended_process());
  const std::vector<std::string> left{"WINDOWS/.WIN.INI.$sw." + dead + ".0", "APPS/.A.INI.$sw." + dead + ".0",
                                      "SWD/KTOSWD.new." + dead + ".0", "WINDOWS/SWDUSER.new." + dead + ".1"};
  for (const std::string& name : left) drive.write(name, "half");
  drive.write("APPS/.A.INI.$sw.1.0", "being written");
  RecordingRunner runner;
  Session run(drive, "", &runner);
  EXPECT_EQ(run.run("/5P").status, 0) << run.err();
  EXPECT_EQ(drive.read("APPS/A.INI"), "a5");
  for (const std::string& name : left) EXPECT_FALSE(drive.read(name)) << name;
  EXPECT_EQ(drive.read("APPS/.A.INI.$sw.1.0"), "being written");
}

TEST(SwitchJournal, ACommitCutOffIsFinishedByTheNextRun) {
  // Configuration 3's new set is WIN.INI and SYSTEM.INI; its old one held
  // OLD.INI as well. Each case is a point where a commit can be cut off.
  const auto new_set_in = [](const Drive& drive, const std::string& folder) {
    drive.write(folder + "/WIN.INI", "new win");
    drive.write(folder + "/SYSTEM.INI", "new system");
  };
  // The staged file list beside the old set's.
  const auto lists = [](const Drive& drive) {
    drive.write("SWD/FILES3.STG", kFileList);
    drive.write("SWD/FILES3.INI", "[Copy_Files]\r\nNumber=1\r\nS1=OLD.INI\r\nD1=C:\\WINDOWS\\OLD.INI\r\n");
  };
  // The old set moved aside, as the first rename of the folders does.
  const auto old_set_aside = [](const Drive& drive) {
    fs::rename(drive.host("SWD/SWD3"), drive.host("SWD/~SWD3.OLD"));
    drive.write("SWD/~SWD3.OLD/OLD.INI", "old");
  };
  struct Cut {
    const char* name;
    std::function<void(const Drive&)> arrange;
  } cuts[] = {
      {"half-way through renaming the files one by one",
       [&](const Drive& drive) {
         drive.write("SWD/SWD3/WIN.INI", "new win");
         drive.write("SWD/SWD3/OLD.INI", "old");
         drive.write("SWD/~SWD3.NEW/SYSTEM.INI", "new system");
         lists(drive);
       }},
      {"before the folders are renamed, an earlier commit's old copies still there",
       [&](const Drive& drive) {
         drive.write("SWD/SWD3/OLD.INI", "old");
         drive.write("SWD/~SWD3.OLD/WIN.INI", "older win");
         new_set_in(drive, "SWD/~SWD3.NEW");
         lists(drive);
       }},
      {"between the renames of the folders",
       [&](const Drive& drive) {
         old_set_aside(drive);
         new_set_in(drive, "SWD/~SWD3.NEW");
         lists(drive);
       }},
      {"after the renames of the folders",
       [&](const Drive& drive) {
         old_set_aside(drive);
         new_set_in(drive, "SWD/SWD3");
         lists(drive);
       }},
      {"half-way through by an earlier build, which staged inside the folder",
       [&](const Drive& drive) {
         drive.write("SWD/SWD3/OLD.INI", "old");
         drive.write("SWD/SWD3/WIN.INI", "new win");
         drive.write("SWD/SWD3/~NEW/SYSTEM.INI", "new system");
         lists(drive);
       }},
      {"after the file list took its place",
       [&](const Drive& drive) {
         old_set_aside(drive);
         new_set_in(drive, "SWD/SWD3");
         drive.write("SWD/FILES3.INI", kFileList);
       }},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.name);
    Drive drive;
    lay_out(drive);
    cut.arrange(drive);
    drive.write("SWD/SWDJRNL.INI", "[Switch_Journal]\r\nStep=Commit\r\nConfig=3\r\nSource=\r\nPacked=0\r\n");
    RecordingRunner runner;
    Session run(drive, "", &runner);
    EXPECT_EQ(run.run("/3R").status, 0) << run.err();
    EXPECT_EQ(files_below(drive, "SWD/SWD3"), (std::map<std::string, std::string>{
                                                  {"SWD/SWD3/SYSTEM.INI", "new system"}, {"SWD/SWD3/WIN.INI", "new win"}}));
    EXPECT_EQ(drive.read("SWD/FILES3.INI"), kFileList);
    for (const char* gone : {"SWD/FILES3.STG", "SWD/~SWD3.NEW", "SWD/~SWD3.OLD"})
      EXPECT_FALSE(fs::exists(drive.host(gone))) << gone;
    EXPECT_FALSE(journal_stands(drive));
    EXPECT_EQ(drive.read("WINDOWS/SYSTEM.INI"), "new system") << "the restore of 3 used the committed set";
  }
}

TEST(SwitchSave, TheCommitKeepsWhatTheFolderHoldsBesideSavedCopies) {
  // What a listing of the saved copies does not show stays in the configuration
  // folder, and the folder keeps its spelling on the host; the saved copy that
  // the new set does not hold goes.
  struct Case {
    const char* name;
    std::function<void(const Drive&)> arrange;
    const char* kept;         // the entry that must still be there, below the folder
    const char* folder = "SWD/SWD3";  // the configuration folder on the host
  } cases[] = {
      {"a folder", [](const Drive& drive) { drive.write("SWD/SWD3/NOTES/README.TXT", "mine"); }, "NOTES/README.TXT"},
      {"a hidden file", [](const Drive& drive) { drive.write("SWD/SWD3/.keep", "mine"); }, ".keep"},
      {"a name without a DOS form", [](const Drive& drive) { drive.write("SWD/SWD3/\xe2\x82\xac.TXT", "mine"); },
       "\xe2\x82\xac.TXT"},
      {"a link leading out of the drive",
       [](const Drive& drive) { fs::create_symlink("/etc/hostname", drive.host("SWD/SWD3/HOST.TXT")); }, "HOST.TXT"},
      {"a folder spelt in lower case",
       [](const Drive& drive) { fs::rename(drive.host("SWD/SWD3"), drive.host("SWD/swd3")); }, "WIN.INI", "SWD/swd3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drive drive;
    lay_out(drive);
    drive.write("SWD/SWD3/OLD.INI", "old");
    c.arrange(drive);
    RecordingRunner runner;
    Session run(drive, "", &runner);
    EXPECT_EQ(run.run("/5P").status, 0) << run.err();
    const std::string folder = c.folder;
    EXPECT_TRUE(fs::exists(fs::symlink_status(drive.host(folder + "/" + c.kept))));
    EXPECT_EQ(drive.read(folder + "/WIN.INI"), "[windows]\r\n") << "the new set is in place";
    EXPECT_FALSE(fs::exists(drive.host(folder + "/OLD.INI")));
    for (const char* gone : {"SWD/~SWD3.NEW", "SWD/~SWD3.OLD"}) EXPECT_FALSE(fs::exists(drive.host(gone))) << gone;
  }
}

TEST(SwitchSave, AFolderAnEarlierCommitLeftThatCannotGoIsLeftAlone) {
  // An earlier commit's folder of replaced copies that holds a folder of its
  // own stays as it is, and the saved copies are replaced one by one.
  Drive drive;
  lay_out(drive);
  drive.write("SWD/SWD3/OLD.INI", "old");
  drive.write("SWD/~SWD3.OLD/WIN.INI", "older win");
  drive.write("SWD/~SWD3.OLD/SUB/MINE.TXT", "mine");
  RecordingRunner runner;
  Session run(drive, "", &runner);
  EXPECT_EQ(run.run("/5P").status, 0) << run.err();
  EXPECT_EQ(files_below(drive, "SWD/SWD3"), (std::map<std::string, std::string>{
                                                {"SWD/SWD3/SYSTEM.INI", std::string(kSystemIni)},
                                                {"SWD/SWD3/WIN.INI", "[windows]\r\n"}}));
  EXPECT_EQ(files_below(drive, "SWD/~SWD3.OLD"),
            (std::map<std::string, std::string>{{"SWD/~SWD3.OLD/SUB/MINE.TXT", "mine"}}));
}

TEST(SwitchJournal, AJournalThatCannotBeReadStopsTheRun) {
  Drive drive;
  lay_out(drive);
  drive.write("SWD/SWDJRNL.INI", "[Switch_Journal]\r\nStep=Unknown\r\nConfig=3\r\n");
  const Kept kept(drive);
  RecordingRunner runner;
  Session run(drive, "a\n", &runner);
  EXPECT_EQ(run.run("/5P").status, 1);
  EXPECT_NE(run.err().find("[File Error]\nUnable to access file: C:\\SWD\\SWDJRNL.INI\nPath/File access error"),
            std::string::npos)
      << run.err();
  kept.check();
}

TEST(SwitchSave, AFailedSaveLeavesThePreviousCopies) {
  struct Case {
    const char* name;
    std::function<void(const Drive&, Session&, RecordingRunner&)> arrange;
    const char* message;  // part of what standard error shows
    const char* input = "y\n";  // Yes where a report asks, unless No is the case
  } cases[] = {
      {"a copy answered No",
       [](const Drive&, Session& run, RecordingRunner&) { run.fs().set_fault_hook(fail_create("~SWD3.NEW/WIN.INI", 61)); },
       "Disk full", "n\n"},
      {"the include list is a directory",
       [](const Drive& drive, Session&, RecordingRunner&) { fs::create_directories(drive.host("SWD/INCL3.INI")); },
       "Unable to access file: C:\\SWD\\INCL3.INI\nPath/File access error"},
      {"the global list is a fifo",
       [](const Drive& drive, Session&, RecordingRunner&) {
         fs::remove(drive.host("SWD/INCLGLBL.INI"));
         ASSERT_EQ(mkfifo(drive.host("SWD/INCLGLBL.INI").c_str(), 0644), 0);
       },
       "Unable to access file: C:\\SWD\\INCLGLBL.INI\nPath/File access error"},
      {"the archiver fails",
       [](const Drive&, Session&, RecordingRunner& runner) { runner.status = 1; },
       "Unable to access file: C:\\SWD\\~SWD3.NEW\\SWD3.ZIP\nDevice I/O error"},
      {"the archiver writes no archive", [](const Drive&, Session&, RecordingRunner&) {},
       "Unable to access file: C:\\SWD\\~SWD3.NEW\\SWD3.ZIP\nDevice I/O error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drive drive;
    const bool packs = std::string_view(c.name).starts_with("the archiver");
    lay_out(drive, packs ? std::vector<std::string>{"Compress_Configs=1", "PKZIP_Path=C:\\PK\\"}
                         : std::vector<std::string>{});
    install_archivers(drive);
    const Kept kept(drive);
    RecordingRunner runner;
    Session run(drive, c.input, &runner);
    c.arrange(drive, run, runner);
    EXPECT_EQ(run.run("/5P").status, 1);
    EXPECT_NE(run.err().find(c.message), std::string::npos) << run.err();
    kept.check();
    EXPECT_EQ(run.setting("SWD_CURRENT"), "3");
    EXPECT_FALSE(journal_stands(drive));
    if (packs) {
      EXPECT_EQ(runner.lines.size(), 1u) << "nothing is unpacked after a failed save";
    }
  }
}

TEST(SwitchRestore, AFailedUnpackReplacesNothing) {
  struct Case {
    const char* name;
    int status;                        // what PKUNZIP.EXE ends with
    std::vector<std::string> unpacks;  // what it leaves in SWD5
  } cases[] = {
      {"status 1", 1, {}},
      {"status 0 without SYSTEM.INI", 0, {"WIN.INI"}},
      {"killed after both files", 137, {"WIN.INI", "SYSTEM.INI"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drive drive;
    lay_out(drive, {"sos3=0", "Compress_Configs=1", "PKZIP_Path=C:\\PK\\"});
    install_archivers(drive);
    for (const char* name : {"SWD/SWD5/WIN.INI", "SWD/SWD5/SYSTEM.INI"}) fs::remove(drive.host(name));
    drive.write("SWD/SWD5/SWD5.ZIP", "an archive");
    const Kept kept(drive);
    RecordingRunner runner;
    runner.status = c.status;
    runner.act = [&](const dos::Command&) {
      for (const std::string& name : c.unpacks) drive.write("SWD/SWD5/" + name, "unpacked " + name);
    };
    Session run(drive, "y\n", &runner);
    EXPECT_EQ(run.run("/5P").status, 1);
    EXPECT_EQ(run.err(), testing::file_error_text("C:\\SWD\\SWD5\\SWD5.ZIP", "Device I/O error"));
    kept.check();
    EXPECT_EQ(drive.read("SWD/SWD5/SWD5.ZIP"), "an archive");
    EXPECT_EQ(run.setting("SWD_CURRENT"), "3");
    EXPECT_FALSE(journal_stands(drive));
  }
}

TEST(SwitchRestore, ArchiverPathsWithBlanksArePassedWhole) {
  Drive drive;
  lay_out(drive, {"Compress_Configs=1", "PKZIP_Path=C:\\MY PK\\"});
  for (const char* program : {"MY PK/PKZIP.EXE", "MY PK/PKUNZIP.EXE"}) {
    drive.write(program, "");
    fs::permissions(drive.host(program), fs::perms::owner_exec, fs::perm_options::add);
  }
  RecordingRunner runner;
  std::vector<std::vector<std::string>> args;
  runner.act = [&](const dos::Command& command) { args.push_back(command.args); };
  Session run(drive, "y\n", &runner);
  run.run("/5P");
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(runner.lines.front().substr(0, 9), "PKZIP.EXE");
  EXPECT_EQ(args.front(), (std::vector<std::string>{"C:\\SWD\\~SWD3.NEW\\SWD3.ZIP", "C:\\SWD\\~SWD3.NEW\\*.*"}));
}

// A configuration folder that the host will not rename (one the user may write
// but not move, in a sticky data directory) is committed file by file: the
// switch completes, where it left a journal that every later run failed on.
TEST(SwitchSave, AFolderTheHostWillNotMoveIsCommittedFileByFile) {
  Drive drive;
  lay_out(drive);
  const std::optional<std::string> win = drive.read("WINDOWS/WIN.INI");
  RecordingRunner runner;
  Session run(drive, "", &runner);
  const std::string folder = drive.host("SWD/SWD3").string();
  run.fs().set_fault_hook([&](dos::Op op, const std::string& path) -> std::optional<int> {
    return op == dos::Op::Rename && path == folder ? std::optional<int>(dos::kPermissionDenied) : std::nullopt;
  });
  EXPECT_EQ(run.run("/5P").status, 0) << run.err();
  EXPECT_FALSE(journal_stands(drive));
  EXPECT_EQ(run.setting("SWD_CURRENT"), "5");
  EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), kWin5);
  EXPECT_EQ(drive.read("SWD/SWD3/WIN.INI"), win) << "configuration 3 saved";
  EXPECT_FALSE(fs::exists(drive.host("SWD/~SWD3.NEW")));
}

// Records the file system's renames, removals and flushes, in order.
struct OpLog {
  dos::FaultHook hook() {
    return [this](dos::Op op, const std::string& path) -> std::optional<int> {
      if (op == dos::Op::Rename || op == dos::Op::Remove || op == dos::Op::Flush) ops.emplace_back(op, path);
      return std::nullopt;
    };
  }
  // Whether a flush follows the last rename.
  bool flushed_last() const { return !ops.empty() && ops.back().first == dos::Op::Flush && ops.size() > 1; }
  // Whether a file of this name was removed, each time after a flush that
  // follows every rename before it.
  bool removed_after_a_flush(std::string_view name) const {
    bool flushed = true, removed = false;
    for (const auto& [op, path] : ops) {
      if (op == dos::Op::Rename) flushed = false;
      if (op == dos::Op::Flush) flushed = true;
      if (op != dos::Op::Remove || !path.ends_with(name)) continue;
      if (!flushed) return false;
      removed = true;
    }
    return removed;
  }
  std::vector<std::pair<dos::Op, std::string>> ops;
};

TEST(SwitchEnd, EverythingIsOnTheDiskBeforeTheEndOrTheHandOver) {
  for (const char* reboot : {"rebootto5=0", "rebootto5=1"}) {
    SCOPED_TRACE(reboot);
    Drive drive;
    lay_out(drive, {reboot});
    std::filesystem::copy_file(REBOOT_COM_FIXTURE, drive.host("SWD/REBOOT.COM"));
    RecordingRunner runner;
    Session run(drive, "", &runner);
    OpLog log;
    run.fs().set_fault_hook(log.hook());
    const common::ProgramEnd end = run.run("/5P");
    EXPECT_EQ(end.status, 0) << run.err();
    EXPECT_EQ(end.exec.has_value(), std::string_view(reboot) == "rebootto5=1");
    EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), kWin5);
    EXPECT_TRUE(log.flushed_last()) << "the form position written at the end is flushed too";
  }
}

// A record dropped before the restored files reach the disk would leave, after a
// power cut, a switch taken for done over Windows files never written, which the
// next switch would save as the configuration's copies.
TEST(SwitchEnd, TheJournalGoesOnlyOnceTheFilesPutInPlaceAreOnTheDisk) {
  for (const char* sos : {"sos3=1", "sos3=0"}) {
    SCOPED_TRACE(sos);
    Drive drive;
    lay_out(drive, {sos});
    RecordingRunner runner;
    Session run(drive, "", &runner);
    OpLog log;
    run.fs().set_fault_hook(log.hook());
    EXPECT_EQ(run.run("/5P").status, 0) << run.err();
    EXPECT_EQ(drive.read("WINDOWS/WIN.INI"), kWin5);
    EXPECT_FALSE(journal_stands(drive));
    EXPECT_TRUE(log.removed_after_a_flush("SWDJRNL.INI"));
  }
}

TEST(SwitchStatus, OneWheneverSomethingFailed) {
  struct Case {
    const char* name;
    std::function<void(const Drive&, Session&)> arrange;
    const char* input;
    const char* current;  // SWD_CURRENT afterwards
    bool journal;         // whether the switch is left for the next run to complete
  } cases[] = {
      {"a missing configuration directory, passed with Yes: no restore",
       [](const Drive& drive, Session&) { fs::remove_all(drive.host("SWD/SWD5")); }, "y\ny\n", "3", false},
      {"one of two copies failed, passed with Yes",
       [](const Drive& drive, Session&) { fs::remove(drive.host("SWD/SWD5/SYSTEM.INI")); }, "y\n", "5", false},
      {"a failed first copy at the end of input",
       [](const Drive&, Session& run) { run.fs().set_fault_hook(fail_create("WINDOWS/.WIN.INI", 61)); }, "",
       "3", false},
      {"disk full at SWD_CURRENT",
       [](const Drive&, Session& run) { run.fs().set_fault_hook(fail_create("KTOSWD.new", 61)); }, "y\n",
       "3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drive drive;
    lay_out(drive, {"sos3=0"});
    RecordingRunner runner;
    Session run(drive, c.input, &runner);
    c.arrange(drive, run);
    EXPECT_EQ(run.run("/5P").status, 1) << run.err();
    run.fs().set_fault_hook(nullptr);
    EXPECT_EQ(run.setting("SWD_CURRENT"), c.current);
    EXPECT_EQ(journal_stands(drive), c.journal);
  }
}

}  // namespace
}  // namespace starter
