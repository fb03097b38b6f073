#include "common/replacement.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "common/replacement_testing.h"
#include "testing/program_run.h"
#include "testing/temp_drive.h"

namespace common {
namespace {

const std::vector<std::string> kNone;

// Two writers of one file at once each write their own temporary file: neither
// removes the other's, and each rename puts a whole file in place.
TEST(ReplacementFile, WritersOfOneFileAtOnceKeepApart) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  drive.write("KTOSWD.INI", "old");
  {
    ReplacementFile first(run.fs(), "C:\\KTOSWD.new");
    ReplacementFile second(run.fs(), "C:\\KTOSWD.new");
    first.create().write("first");
    second.create().write("second");
    EXPECT_EQ(first.path(), "C:\\" + first_temp_name("KTOSWD.new"));
    EXPECT_NE(second.path(), first.path());
    first.commit("C:\\KTOSWD.INI");
    EXPECT_EQ(drive.read("KTOSWD.INI"), "first");
    second.commit("C:\\KTOSWD.INI");
  }
  EXPECT_EQ(drive.read("KTOSWD.INI"), "second");
  EXPECT_EQ(drive.names_beginning("KTOSWD.new"), kNone);
}

// The temporary files of writers that run no more go; those of a writer that
// runs (this test, and process 1), the user's files of a like shape, names of
// another form and folders stay.
TEST(ReplacementFile, TheFilesOfDeadWritersAreRemoved) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string dead = std::to_string(child), alive = std::to_string(::getpid());
  const std::vector<std::string> gone{"KTOSWD.new." + dead + ".0", "files12.new." + dead + ".0",
                                      "INCL3.new." + dead + ".1", ".WIN.INI.$sw." + dead + ".3"};
  const std::vector<std::string> kept{"KTOSWD.new." + alive + ".0", ".WIN.INI.$sw.1.0", "WIN.INI.$sw." + dead + ".0",
                                      "REPORT.new." + dead, "NOTES.new." + dead + ".x", "KTOSWD.INI",
                                      "LETTER.new." + dead + ".1", "FILES123.new." + dead + ".0"};
  for (const std::string& name : gone) drive.write(name, "left");
  for (const std::string& name : kept) drive.write(name, "kept");
  std::filesystem::create_directory(drive.host("FOLDER.new." + dead + ".0"));
  remove_dead_writers_files(run.fs(), "C:\\");
  for (const std::string& name : gone) EXPECT_FALSE(drive.read(name)) << name;
  for (const std::string& name : kept) EXPECT_EQ(drive.read(name), "kept") << name;
  EXPECT_TRUE(std::filesystem::is_directory(drive.host("FOLDER.new." + dead + ".0")));
  EXPECT_TRUE(run.fs().file_exists("C:\\KTOSWD.INI"));
}

// A writer that ends without its rename removes its own file and no other.
TEST(ReplacementFile, AnUnfinishedWriterRemovesOnlyItsOwnFile) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  drive.write("WIN.INI", "old");
  drive.write("WIN.INI.$sw", "another writer's");
  {
    ReplacementFile beside(run.fs(), "C:\\WIN.INI", run.fs().find("C:\\WIN.INI"), ".$sw");
    beside.create().write("half");
    EXPECT_EQ(beside.path(), "C:\\" + first_temp_name(".WIN.INI.$sw"));
    ReplacementFile plain(run.fs(), "C:\\WIN.INI.$sw");
    plain.create().write("half");
    EXPECT_EQ(drive.names_beginning("WIN.INI.$sw").size(), 2u);
    EXPECT_EQ(drive.names_beginning(".WIN.INI.$sw").size(), 1u);
    EXPECT_EQ(run.fs().find_files("C:\\*.*"), (std::vector<std::string>{"WIN.INI", "WIN.INI.$sw", plain.path().substr(3)}))
        << "the file beside its target is hidden from every listing";
  }
  EXPECT_EQ(drive.read("WIN.INI"), "old");
  EXPECT_EQ(drive.names_beginning(".WIN.INI.$sw"), std::vector<std::string>{});
  EXPECT_EQ(drive.names_beginning("WIN.INI.$sw"), std::vector<std::string>{"WIN.INI.$sw"});
  EXPECT_EQ(drive.read("WIN.INI.$sw"), "another writer's");
}

// Both forms of a replacement keep the permission bits of the file they replace;
// a file that replaces none gets the default mode.
TEST(ReplacementFile, KeepsTheModeOfTheReplacedFile) {
  const mode_t mask = ::umask(022);
  for (const bool beside : {false, true}) {
    for (const mode_t mode : {0600, 0640, 0444, 0755}) {
      SCOPED_TRACE(testing::Message() << (beside ? "beside, " : "plain, ") << std::oct << mode);
      testkit::TempDrive drive;
      testkit::ProgramRun run(drive, starter_flavor());
      drive.write("KTOSWD.INI", "old");
      std::filesystem::permissions(drive.host("KTOSWD.INI"), static_cast<std::filesystem::perms>(mode));
      for (const char* target : {"C:\\KTOSWD.INI", "C:\\NEW.INI"}) {
        std::optional<ReplacementFile> file;
        if (beside) {
          file.emplace(run.fs(), target, run.fs().find(target), ".$sw");
        } else {
          file.emplace(run.fs(), "C:\\KTOSWD.new");
        }
        file->create().write("new");
        beside ? file->commit() : file->commit(target);
      }
      EXPECT_EQ(drive.read("KTOSWD.INI"), "new");
      EXPECT_EQ(drive.mode("KTOSWD.INI"), mode);
      EXPECT_EQ(drive.mode("NEW.INI"), 0644u);
    }
  }
  ::umask(mask);
}

// Run by root, a replacement keeps the owner and group of the file it replaces.
TEST(ReplacementFile, RootKeepsTheOwnerOfTheReplacedFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  constexpr uid_t kOther = 65534;
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  drive.write("KTOSWD.INI", "old");
  ASSERT_EQ(::chown(drive.host("KTOSWD.INI").c_str(), kOther, kOther), 0);
  ASSERT_EQ(::chmod(drive.host("KTOSWD.INI").c_str(), 0600), 0);
  ReplacementFile file(run.fs(), "C:\\KTOSWD.new");
  file.create().write("new");
  file.commit("C:\\KTOSWD.INI");
  const struct stat st = drive.stat("KTOSWD.INI");
  EXPECT_EQ(drive.read("KTOSWD.INI"), "new");
  EXPECT_EQ(st.st_uid, kOther);
  EXPECT_EQ(st.st_gid, kOther);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace common
