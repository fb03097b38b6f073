// The exit status of the real programs tells what was done: an include list
// that cannot be read stops the save before it touches the saved copies; a run
// that reported any file error, answered Yes or not, or found the drive read-only
// ends with status 1, and without a terminal the end of input answers "Do you
// wish to continue?" with No; backout's list lines that standard output cannot
// take end its run with status 1. A host folder removed under a program's feet
// is no crash: it runs as if started at the lowest drive's root.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "switch_drive.h"

namespace {

namespace fs = std::filesystem;
using hardening::SwitchDrive;

SwitchDrive::Layout plain() { return {}; }

constexpr const char* kChanged = "A.DAT as changed since configuration 1 was saved";

TEST(ExitStatus, AnUnreadableIncludeListStopsTheSaveBeforeItChangesAnything) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"a folder", [](const fs::path& list) { fs::create_directory(list); }},
      {"a FIFO", [](const fs::path& list) { ASSERT_EQ(mkfifo(list.c_str(), 0644), 0); }},
      {"mode 000",
       [](const fs::path& list) {
         testkit::write_file(list, "[INCLUDE]\r\nNumber=1\r\nP1=C:\\WINDOWS\\SYSTEM\\*.*\r\n");
         fs::permissions(list, fs::perms::none);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SwitchDrive drive(plain());
    testkit::write_file(drive.windows("A.DAT"), kChanged);  // what a save would take into configuration 1
    c.make(drive.data("INCL1.INI"));
    testkit::give_to_unprivileged(drive.root());
    const auto saved = drive.saved_bytes(1);

    const testkit::Outcome run = drive.dswstrt({"/2P"}, "", true);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("[File Error]\nUnable to access file: C:\\SWAPDESK\\INCL1.INI\n"), std::string::npos)
        << run.err;
    EXPECT_EQ(drive.saved_bytes(1), saved) << "configuration 1's copies and FILES1.INI as they were";
    EXPECT_EQ(drive.setting("SWD_CURRENT"), "1");
    EXPECT_EQ(testkit::read_file(drive.windows("A.DAT")), kChanged) << "nothing restored";
    EXPECT_EQ(testkit::read_file(drive.windows("B.DAT")), drive.content("B.DAT", 1));
  }
}

// Nothing switched: the Windows files are configuration 1's and it is current.
std::string nothing_switched(const SwitchDrive& drive) {
  if (drive.setting("SWD_CURRENT") != "1") return "SWD_CURRENT is " + drive.setting("SWD_CURRENT").value_or("");
  return drive.windows_hold(1);
}

TEST(ExitStatus, StatusZeroOnlyWhenEverythingWasDone) {
  std::string answers;  // Yes to every question
  for (int k = 0; k < 10; ++k) answers += "y\n";
  struct Case {
    const char* what;
    std::function<void(const SwitchDrive&)> prepare;
    std::string input;
    bool unprivileged;
    int status;
    std::function<std::string(const SwitchDrive&)> after;  // what else must hold, when anything
  } cases[] = {
      {"a restore from a missing directory", [](const SwitchDrive& d) { fs::remove_all(d.data("SWD2")); }, "", false,
       1, nothing_switched},
      {"a restore from a missing directory, answered Yes",
       [](const SwitchDrive& d) { fs::remove_all(d.data("SWD2")); }, answers, false, 1,
       [](const SwitchDrive& d) { return d.windows_hold(1); }},
      {"a save into a missing directory, end of input", [](const SwitchDrive& d) { fs::remove_all(d.data("SWD1")); },
       "", false, 1, nothing_switched},
      {"a save into a missing directory, answered Yes",
       [](const SwitchDrive& d) { fs::remove_all(d.data("SWD1")); }, answers, false, 1, nullptr},
      // The drive's files stay root's: the unprivileged user reads but cannot write.
      {"a read-only drive", [](const SwitchDrive& d) { fs::permissions(d.root(), static_cast<fs::perms>(0755)); }, "",
       true, 1, [](const SwitchDrive& d) { return d.unswitched(); }},
      {"everything done", [](const SwitchDrive&) {}, "", false, 0, [](const SwitchDrive& d) { return d.switched(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SwitchDrive drive(plain());
    c.prepare(drive);
    const testkit::Outcome run = drive.dswstrt({"/2P"}, c.input, c.unprivileged);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status != 0) {
      EXPECT_NE(run.err, "") << "a status 1 is told";
    }
    if (c.after) {
      EXPECT_EQ(c.after(drive), "");
    }
  }
}

// A file where the save makes one of its folders, or a journal that is not
// one, is named in a File Error before anything is saved or put in place.
TEST(ExitStatus, AFileInTheWayOfTheSwitchesOwnIsNamedAndNothingSwitches) {
  const struct {
    const char* name;
    const char* error;
  } cases[] = {{"~SWD1.NEW", "File already exists"},
               {"~SWD1.OLD", "File already exists"},
               {"~SWD1.PAK", "File already exists"},
               {"SWDJRNL.INI", "Path/File access error"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SwitchDrive drive(plain());
    testkit::write_file(drive.data(c.name), "not the program's\r\n");
    const testkit::Outcome run = drive.dswstrt({"/2P"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Unable to access file: C:\\SWAPDESK\\" + std::string(c.name) + "\n" + c.error + "\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(drive.unswitched(), "");
  }
}

// A target whose file list names none of its saved copies (a byte-order mark
// hides the section, the list is gone, or it counts none) is refused before
// anything is saved: switched to, it would be recorded as current with nothing
// put back, and its next save would replace the only copies.
TEST(ExitStatus, ATargetWhoseFileListNamesNoCopyIsRefusedAndKeepsItsCopies) {
  const struct {
    const char* name;
    std::function<void(const fs::path&)> damage;
  } cases[] = {
      {"byte-order mark", [](const fs::path& list) { testkit::write_file(list, "\xEF\xBB\xBF" + *testkit::read_file(list)); }},
      {"removed", [](const fs::path& list) { fs::remove(list); }},
      {"counts none", [](const fs::path& list) { testkit::write_file(list, "[COPY_FILES]\r\nNUMBER=0\r\n"); }},
  };
  for (const bool compressed : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (compressed ? ", compressed" : ", plain"));
      SwitchDrive::Layout layout;
      layout.compressed = compressed;
      SwitchDrive drive(layout);
      const auto copies_of_2 = [&] {
        std::map<std::string, std::string> copies = drive.saved_bytes(2);
        copies.erase("FILES2.INI");
        return copies;
      };
      const std::map<std::string, std::string> copies = copies_of_2();
      c.damage(drive.data("FILES2.INI"));
      const testkit::Outcome run = drive.dswstrt({"/2P"});
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find("Unable to access file: C:\\SWAPDESK\\FILES2.INI\nPath/File access error\n"),
                std::string::npos)
          << run.err;
      EXPECT_EQ(drive.windows_hold(1), "");
      EXPECT_EQ(drive.setting("SWD_CURRENT"), "1");
      EXPECT_EQ(copies_of_2(), copies);
    }
  }
}

// A settings file that cannot be read (a folder or a fifo in its place) is
// named: read as defaults it would have said no configuration is active.
TEST(ExitStatus, ASettingsFileThatCannotBeReadIsNamed) {
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a fifo" : "a folder");
    SwitchDrive drive(plain());
    fs::remove(drive.data("KTOSWD.INI"));
    if (fifo) {
      ASSERT_EQ(::mkfifo(drive.data("KTOSWD.INI").c_str(), 0644), 0);
    } else {
      fs::create_directory(drive.data("KTOSWD.INI"));
    }
    const testkit::Outcome run = drive.dswstrt({"/2P"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Unable to access file: C:\\SWAPDESK\\KTOSWD.INI\nPath/File access error\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(drive.windows_hold(1), "");
  }
}

// backout's list lines are its output: a standard output that cannot take them
// (a full device) fails the run, whether it then exits or backs out.
TEST(ExitStatus, BackoutsListLinesLostToAFullDeviceEndTheRunWithStatusOne) {
  SwitchDrive drive(plain());
  testkit::write_file(drive.host("TWPD3/TWPD.INI"),
                      "[CHG]\r\nBACKOUTNUM=1\r\nbackout0=C:\\WINDOWS\\WIN.X01\r\nX01=INI\r\n");
  testkit::write_file(drive.host("WINDOWS/WIN.X01"), "backed up");
  const std::string kLost = "backout: standard output could not be written\n";
  for (const std::string input : {"x\n", "b\n\n"}) {
    for (const std::string out : {"/dev/full", "/dev/null"}) {
      SCOPED_TRACE(input + " > " + out);
      const testkit::Outcome run = testkit::run({.program = "/bin/sh",
                                                 .args = {"-c", "exec \"$0\" 'C:\\TWPD3' > " + out, BACKOUT_PATH},
                                                 .env = drive.environment(),
                                                 .cwd = drive.root(),
                                                 .input = input});
      const bool full = out == "/dev/full";
      EXPECT_EQ(run.status, full ? 1 : 0) << run.err;
      EXPECT_EQ(run.err.find(kLost) != std::string::npos, full) << run.err;
    }
  }
}

// The programs started in a host folder of drive D: that is removed before they
// start; C: is the lowest drive.
TEST(ExitStatus, ARemovedWorkingDirectoryLeavesTheLowestDriveCurrentAtItsRoot) {
  SwitchDrive drive(plain());
  const testkit::TempDrive d_drive;
  std::vector<std::string> env = drive.environment();
  env.push_back("SWD_DRIVE_D=" + d_drive.root().string());
  const auto run_in_removed = [&](const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> line{"-c", "rmdir \"$PWD\" && exec \"$@\"", "sh", program};
    line.insert(line.end(), args.begin(), args.end());
    return testkit::run({.program = "/bin/sh", .args = line, .env = env, .cwd = d_drive.make_dir("WORK")});
  };

  // TWPD3 is found in C:\ only, where its settings name no backed-up file.
  testkit::write_file(drive.host("TWPD3/TWPD.INI"), "[CHG]\r\nBACKOUTNUM=0\r\n");
  testkit::Outcome run = run_in_removed(BACKOUT_PATH, {"TWPD3"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "There are no backout files available.  Unable to backout 'Tweakpad' changes.\n");

  run = run_in_removed(SWDSETUP_PATH, {"list"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(" 1 * "), std::string::npos) << run.out;

  run = run_in_removed(DSWSTRT_PATH, {"/2P"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(drive.switched(), "");
}

}  // namespace
