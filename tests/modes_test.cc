// The real starter keeps what a file carries besides its bytes. A settings file
// the user may not write is reported (70) and left as it was; a private one stays
// private through every rewrite; a save and a restore give each file back with
// its content, permission bits and modification time. Every run is the
// unprivileged user's on a drive given to it, so permissions hold as for anyone
// but root.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "switch_drive.h"

namespace {

namespace fs = std::filesystem;
using hardening::SwitchDrive;

constexpr bool kUnprivileged = true;  // the runs as user 65534

// What a file carries: its bytes, permission bits and modification time.
struct Kept {
  std::string content;
  mode_t mode = 0;
  timespec mtime{};
};

std::string describe(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return path.filename().string() + " is missing";
  std::ostringstream text;
  text << path.filename().string() << " mode " << std::oct << (st.st_mode & 07777) << std::dec << " mtime "
       << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec << " content " << testkit::read_file(path).value_or("").substr(0, 40);
  return text.str();
}

// Gives the file a mode and a modification time of its own, in the past.
void set_kept(const fs::path& path, mode_t mode, time_t seconds) {
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  const timespec times[2] = {{seconds, 0}, {seconds, 250000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Each Windows file as described, to compare with later.
std::map<std::string, std::string> windows_files(const SwitchDrive& drive) {
  std::map<std::string, std::string> files;
  for (const std::string& name : drive.layout().names) files[name] = describe(drive.windows(name));
  return files;
}

// The Windows files of `drive`, each with its own mode and a time in the past.
void give_modes(const SwitchDrive& drive, const std::vector<mode_t>& modes) {
  for (std::size_t i = 0; i < modes.size(); ++i)
    set_kept(drive.windows(drive.layout().names[i]), modes[i], 900000000 + static_cast<time_t>(i) * 86400);
}

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// A plain start and a switch each meet the read-only settings file. The switch,
// which could not record its target, changes nothing.
TEST(Modes, AReadOnlySettingsFileIsReportedAndKept) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"/2P"}}) {
    SCOPED_TRACE(args.empty() ? "a plain start" : args[0]);
    SwitchDrive drive({});
    testkit::give_to_unprivileged(drive.root());
    ASSERT_EQ(::chmod(drive.data("KTOSWD.INI").c_str(), 0444), 0);
    const std::string before = describe(drive.data("KTOSWD.INI"));

    const testkit::Outcome run = drive.dswstrt(args, "", kUnprivileged);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("Unable to access file: C:\\SWAPDESK\\KTOSWD.INI\nPermission denied\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(describe(drive.data("KTOSWD.INI")), before);
    EXPECT_EQ(drive.unswitched(), "");
    EXPECT_FALSE(fs::exists(drive.data("SWDJRNL.INI")));
  }
}

// swdsetup plan tells the same refusal before the switch, and check reports it.
TEST(Modes, ThePlanOfASwitchThatCouldNotBeRecordedIsARefusal) {
  SwitchDrive drive({});
  testkit::give_to_unprivileged(drive.root());
  ASSERT_EQ(::chmod(drive.data("KTOSWD.INI").c_str(), 0444), 0);
  const testkit::Outcome plan = drive.run(SWDSETUP_PATH, {"plan", "2"}, "", kUnprivileged);
  EXPECT_EQ(plan.status, 1);
  EXPECT_EQ(plan.out, "Refused: you may not write C:\\SWAPDESK\\KTOSWD.INI, so DSWSTRT refuses.\n")
      << plan.err;
  const testkit::Outcome check = drive.run(SWDSETUP_PATH, {"check"}, "", kUnprivileged);
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("problem: you may not write C:\\SWAPDESK\\KTOSWD.INI, so DSWSTRT refuses to switch\n"),
            std::string::npos)
      << check.out;
}

// A data directory the user may not write takes no temporary settings file, so
// a switch could not record its target: it is reported before anything changes.
TEST(Modes, AReadOnlyDataDirectoryRefusesTheSwitchBeforeItChangesAnything) {
  SwitchDrive drive({});
  testkit::give_to_unprivileged(drive.root());
  ASSERT_EQ(::chmod(drive.data("").c_str(), 0555), 0);
  const testkit::Outcome run = drive.dswstrt({"/2P"}, "", kUnprivileged);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Unable to access file: C:\\SWAPDESK\nPermission denied\n"), std::string::npos) << run.err;
  EXPECT_EQ(drive.unswitched(), "");
  for (const char* left : {"SWDJRNL.INI", "~SWD1.NEW"}) EXPECT_FALSE(fs::exists(drive.data(left))) << left;
}

// swdsetup remove --delete-files refuses, before it changes anything, saved
// copies it may not delete: they would outlive the settings that name them.
TEST(Modes, RemovingCopiesTheUserMayNotDeleteChangesNothing) {
  SwitchDrive drive({});
  testkit::give_to_unprivileged(drive.root());
  ASSERT_EQ(::chmod(drive.data("SWD2").c_str(), 0555), 0);
  const std::string settings = describe(drive.data("KTOSWD.INI")), list = describe(drive.data("FILES2.INI"));
  const testkit::Outcome run = drive.run(SWDSETUP_PATH, {"remove", "2", "--delete-files"}, "", kUnprivileged);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot be deleted (Permission denied); nothing was removed"), std::string::npos) << run.err;
  EXPECT_EQ(describe(drive.data("KTOSWD.INI")), settings);
  EXPECT_EQ(describe(drive.data("FILES2.INI")), list);
  EXPECT_EQ(drive.saved_hold(2, 2), "");
}

TEST(Modes, APrivateSettingsFileStaysPrivate) {
  SwitchDrive drive({});
  testkit::give_to_unprivileged(drive.root());
  ASSERT_EQ(::chmod(drive.data("KTOSWD.INI").c_str(), 0600), 0);

  const testkit::Outcome start = drive.dswstrt({}, "", kUnprivileged);
  EXPECT_EQ(mode_of(drive.data("KTOSWD.INI")), 0600u) << "after a start: " << start.err;
  const testkit::Outcome run = drive.dswstrt({"/2P"}, "", kUnprivileged);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(drive.setting("SWD_CURRENT"), "2") << "the file was rewritten";
  EXPECT_EQ(mode_of(drive.data("KTOSWD.INI")), 0600u) << "after a switch";
}

// Run by root on a drive that is another user's, a switch leaves the settings
// file and the Windows files it replaces that user's, and the settings file private.
TEST(Modes, RunByRootReplacedFilesKeepTheirOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  SwitchDrive drive({});
  testkit::give_to_unprivileged(drive.root());
  ASSERT_EQ(::chmod(drive.data("KTOSWD.INI").c_str(), 0600), 0);
  give_modes(drive, {0600, 0644, 0640});

  const testkit::Outcome run = drive.dswstrt({"/2P"}, "");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(drive.setting("SWD_CURRENT"), "2");
  for (const fs::path& path :
       {drive.data("KTOSWD.INI"), drive.windows("A.DAT"), drive.windows("B.DAT"), drive.windows("C.DAT")}) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_uid, 65534u) << path;
    EXPECT_EQ(st.st_gid, 65534u) << path;
  }
  EXPECT_EQ(mode_of(drive.data("KTOSWD.INI")), 0600u);
}

// A save and a restore of the same configuration, and a switch away and back,
// each give every Windows file back as it was; the saved copies carry the same.
TEST(Modes, SavedAndRestoredFilesKeepTheirModeAndTime) {
  SwitchDrive::Layout layout;
  layout.names = {"A.DAT", "B.DAT", "C.DAT", "D.DAT"};
  SwitchDrive drive(layout);
  testkit::give_to_unprivileged(drive.root());
  give_modes(drive, {0600, 0644, 0640, 0755});
  const std::map<std::string, std::string> before = windows_files(drive);

  const testkit::Outcome save = drive.dswstrt({"/1S"}, "", kUnprivileged);
  ASSERT_EQ(save.status, 0) << save.err;
  for (const std::string& name : drive.layout().names)
    EXPECT_EQ(describe(drive.data("SWD1") / name), before.at(name)) << "the saved copy";
  for (const char* command : {"/1R", "/2P", "/1P"}) {
    const testkit::Outcome run = drive.dswstrt({command}, "", kUnprivileged);
    ASSERT_EQ(run.status, 0) << command << ": " << run.err;
  }
  EXPECT_EQ(drive.setting("SWD_CURRENT"), "1");
  EXPECT_EQ(windows_files(drive), before);
}

// A read-only Windows file is saved with its mode and time, but a restore does
// not write over it: it is reported and stays as it was, and the other files are
// restored when the user goes on.
TEST(Modes, AReadOnlyWindowsFileIsSavedButNotWrittenOver) {
  SwitchDrive::Layout layout;
  layout.names = {"A.DAT", "B.DAT"};
  SwitchDrive drive(layout);
  testkit::give_to_unprivileged(drive.root());
  give_modes(drive, {0444, 0644});
  const std::map<std::string, std::string> before = windows_files(drive);

  const testkit::Outcome save = drive.dswstrt({"/1S"}, "", kUnprivileged);
  ASSERT_EQ(save.status, 0) << save.err;
  EXPECT_EQ(describe(drive.data("SWD1") / "A.DAT"), before.at("A.DAT"));
  testkit::write_file(drive.windows("B.DAT"), "B.DAT as changed since the save");

  const testkit::Outcome restore = drive.dswstrt({"/1R"}, "y\n", kUnprivileged);
  EXPECT_EQ(restore.status, 1) << restore.err;
  EXPECT_NE(restore.err.find("Unable to access file: C:\\WINDOWS\\SYSTEM\\A.DAT\nPermission denied\n"),
            std::string::npos)
      << restore.err;
  EXPECT_EQ(windows_files(drive), before) << "A.DAT kept, B.DAT restored";
}

// The configuration folder keeps its permission bits through a save, and one the
// user may not write is reported and left as it was, with nothing switched.
TEST(Modes, TheConfigurationFolderKeepsItsModeAndARefusalToWrite) {
  for (const mode_t mode : {mode_t{0700}, mode_t{0555}}) {
    SCOPED_TRACE(mode);
    SwitchDrive drive({});
    testkit::give_to_unprivileged(drive.root());
    ASSERT_EQ(::chmod(drive.data("SWD1").c_str(), mode), 0);
    const testkit::Outcome run = drive.dswstrt({"/2P"}, "y\n", kUnprivileged);
    EXPECT_EQ(mode_of(drive.data("SWD1")), mode);
    for (const char* left : {"~SWD1.NEW", "~SWD1.OLD"}) EXPECT_FALSE(fs::exists(drive.data(left))) << left;
    if (mode == 0700) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(drive.switched(), "");
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find("Unable to access file: C:\\SWAPDESK\\SWD1\nPermission denied\n"), std::string::npos)
          << run.err;
      EXPECT_EQ(drive.unswitched(), "");
    }
  }
}

}  // namespace

