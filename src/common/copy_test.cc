/*
 * Runs the copy, move and link functions on real files in a temporary drive folder and checks the
 * result code and the bytes, modes, times and names left behind. Apart from the plain check of
 * group lines, a test arranges host files through TempDrive, starts a ProgramRun on that drive and
 * passes DOS paths to the function under test. Failures come from a fault hook on the run's file
 * system: it gets an operation and its host path, and returns an error code to fail it or nothing
 * to let it through. Where an error will be reported, the answering key is supplied before the
 * call.
 */
#include "common/copy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "common/replacement_testing.h"
#include "dos/error.h"
#include "dos/file.h"
#include "testing/program_run.h"
#include "testing/temp_drive.h"

namespace common {
namespace {

// Multiplying by 7 alone would repeat every 256 bytes. The added i / 251 breaks that period, so a
// block that is lost, doubled or put in the wrong place changes the comparison: byte 0 is 0, while
// byte 256 is 1792 + 1, which is 1 in eight bits.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

// Counts the operations `op` on host files whose names begin with `prefix`, and
// fails them with `code` from the one numbered `fail_at` (from 1) on, as a
// device gone bad or a full disk does.
struct OpCounter {
  // The hook installed below captures this object by address, so the counter must stay alive for
  // as long as the run can call the hook.
  testkit::ProgramRun& run;
  dos::Op op;
  std::string prefix;
  // Left at 0, nothing fails and the matching operations are only counted.
  int fail_at = 0;
  int code = 57;
  int count = 0;
  void install() {
    run.fs().set_fault_hook([this](dos::Op o, const std::string& path) -> std::optional<int> {
      if (o != op || !std::filesystem::path(path).filename().string().starts_with(prefix)) return std::nullopt;
      // The count goes up before the test, and later operations fail as well: with fail_at 2 the
      // first passes and the second, third and so on fail. A second attempt by another route
      // therefore meets the same error.
      return ++count >= fail_at && fail_at > 0 ? std::optional<int>(code) : std::nullopt;
    });
  }
};

struct SizeCase {
  std::size_t size;
  // How often the hook sees a read of the source, the refused system copy included.
  int reads;
};
// GoogleTest finds this by argument-dependent lookup and prints the size in its messages instead
// of the raw bytes of the struct.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.size << " bytes"; }

class BinaryCopy : public testing::TestWithParam<SizeCase> {};

TEST_P(BinaryCopy, CopiesWholeBlocksThenTheRest) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  const std::string bytes = pattern(GetParam().size);
  drive.write("SRC.BIN", bytes);
  drive.write("DST.BIN", "old content");
  // The system copy is refused once, as where it cannot copy between the two
  // files, so the whole file goes through the buffer.
  int reads = 0;
  // Only the first read of SRC.BIN is refused. Reads of other files are left out of the count,
  // which the last column of the size table depends on.
  run.fs().set_fault_hook([&](dos::Op op, const std::string& path) -> std::optional<int> {
    if (op != dos::Op::Read || !path.ends_with("SRC.BIN")) return std::nullopt;
    return ++reads == 1 ? std::optional<int>(57) : std::nullopt;
  });
  EXPECT_EQ(copy_file(run.rt(), "C:\\SRC.BIN", "C:\\DST.BIN", CopyKind::Binary), 0);
  EXPECT_EQ(drive.read("DST.BIN"), bytes);
  EXPECT_EQ(reads, GetParam().reads) << "the refused system copy, then one read a block";
  // An empty list shows that the temporary file was renamed away and not left beside the
  // destination.
  EXPECT_EQ(drive.names_beginning(".DST.BIN.$sw"), std::vector<std::string>{});
}

// The counts follow from blocks of 30000 bytes. 65000 bytes take the refused system copy and then
// blocks of 30000, 30000 and 5000, so 4 reads; 30001 needs a last block of one byte, so 3. An
// empty file causes no read at all, so not even the refusal happens.
INSTANTIATE_TEST_SUITE_P(Sizes, BinaryCopy,
                         testing::Values(SizeCase{0, 0}, SizeCase{30000, 2}, SizeCase{30001, 3},
                                         SizeCase{65000, 4}),
                         [](const testing::TestParamInfo<SizeCase>& tested) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and they must differ within the suite.
                           return "Bytes" + std::to_string(tested.param.size);
                         });

// A block the system fails to copy (here a read that fails once, as where the
// system cannot copy between the two) goes through the buffer; the next block
// is the system's again.
TEST(BinaryCopy, WhatTheSystemLeavesGoesThroughTheBuffer) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  const std::size_t rest = 65000;
  // One whole system step, then a remainder that the buffer needs several blocks for, so the two
  // ways of copying can be told apart by their reads.
  const std::string bytes = pattern(dos::kSystemCopyStep + rest);
  drive.write("SRC.BIN", bytes);
  int reads = 0;
  run.fs().set_fault_hook([&](dos::Op op, const std::string&) -> std::optional<int> {
    // Exactly the second read fails. The first system step has been written by then, so the
    // buffered part must go on at offset kSystemCopyStep; starting again at 0 would give wrong
    // bytes and a higher count.
    return op == dos::Op::Read && ++reads == 2 ? std::optional<int>(57) : std::nullopt;
  });
  EXPECT_EQ(copy_file(run.rt(), "C:\\SRC.BIN", "C:\\DST.BIN", CopyKind::Binary), 0);
  // The remainder of 65000 bytes is read as 30000, 30000 and 5000, the three reads added to the
  // two system copies below.
  EXPECT_EQ(drive.read("DST.BIN"), bytes);
  EXPECT_EQ(reads, 2 + 3) << "two system copies, the second stopped, then three buffered blocks";
}

// A destination whose host name is spelt otherwise is replaced under that name,
// its temporary file beside it.
TEST(BinaryCopy, SystemCopyOntoADestinationSpeltOtherwise) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  const std::string bytes = pattern(200000);
  drive.write("SRC.BIN", bytes);
  drive.write("dst.bin", "old content");
  EXPECT_EQ(copy_file(run.rt(), "C:\\SRC.BIN", "C:\\DST.BIN", CopyKind::Binary), 0);
  EXPECT_EQ(drive.read("dst.bin"), bytes);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(drive.root())) names.push_back(e.path().filename());
  // A directory iterator gives names in no fixed order. After sorting, capitals come before small
  // letters, so SRC.BIN stands first. The exact list also shows that no second file called DST.BIN
  // and no temporary file was made.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"SRC.BIN", "dst.bin"}));
}

TEST(BinaryCopy, OntoItselfKeepsTheFile) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  // 31000 bytes make one full block and a part of another. Emptying the destination before reading
  // the source would lose them, since both paths name the same host file; writing to a temporary
  // file first keeps them readable to the end.
  drive.write("SAME.BIN", pattern(31000));
  EXPECT_EQ(copy_file(run.rt(), "C:\\SAME.BIN", "C:\\same.bin", CopyKind::Binary), 0);
  EXPECT_EQ(drive.read("SAME.BIN"), pattern(31000));
}

TEST(FilteredCopy, DropsGroupLinesWhereverTheyStand) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  // The text mixes line ends on purpose: CR LF, a lone LF after [Groups], a lone CR after
  // groups=x, and none after the last line. Each of them ends a line, and a kept line is written
  // with CR LF whatever it had before. The unfinished last line is a group line and leaves nothing
  // behind.
  drive.write("PROGMAN.INI",
            "[Settings]\r\nGROUPx=1\r\nStartup=Main\r\n[Groups]\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\n"
            "groups=x\rOrder= 1\r\ngrou=2\r\ngroup7=C:\\A.GRP");
  EXPECT_EQ(copy_file(run.rt(), "C:\\PROGMAN.INI", "C:\\COPY.INI", CopyKind::DropGroupLines), 0);
  EXPECT_EQ(drive.read("COPY.INI"), "[Settings]\r\nStartup=Main\r\n[Groups]\r\nOrder= 1\r\ngrou=2\r\n");
}

TEST(GroupLine, FirstFiveCharactersLowerCased) {
  EXPECT_TRUE(is_group_line("Group1=C:\\WINDOWS\\MAIN.GRP"));
  EXPECT_TRUE(is_group_line("GROUP"));
  // One character short of the five that are compared, so it can't match. In the next two lines a
  // leading blank or bracket shifts the word out of the first five characters.
  EXPECT_FALSE(is_group_line("grou"));
  EXPECT_FALSE(is_group_line(" group1=x"));
  EXPECT_FALSE(is_group_line("[Groups]"));
}

TEST(CopyFailure, MissingSourceLeavesDestinationUntouched) {
  for (const Flavor& flavor : {starter_flavor(), backout_flavor()}) {
    testkit::TempDrive drive;
    testkit::ProgramRun run(drive, flavor);
    drive.write("DST.BIN", "old");
    // Only a flavor that reports the missing file waits for a key. The silent one gets none, and
    // in both cases the pending count of 0 below shows that no typed key was left over.
    if (!flavor.silent_file_not_found) run.script().type("y");
    EXPECT_EQ(copy_file(run.rt(), "C:\\NONE.BIN", "C:\\DST.BIN", CopyKind::Binary), 53);
    EXPECT_EQ(run.script().pending(), 0u);
    EXPECT_EQ(run.script().last_shows("File not found"), !flavor.silent_file_not_found);
    EXPECT_EQ(drive.read("DST.BIN"), "old");
  }
}

TEST(CopyFailure, ReadErrorMidwayKeepsTheOldDestination) {
  for (const CopyKind kind : {CopyKind::Binary, CopyKind::DropGroupLines}) {
    testkit::TempDrive drive;
    testkit::ProgramRun run(drive, backout_flavor());
    // Longer than one system step, so that a second read is needed and the error strikes after
    // part of the file has been copied.
    drive.write("SRC.BIN", pattern(dos::kSystemCopyStep + 65000));
    drive.write("DST.BIN", "old");
    // Failing from the second read on matters for the binary copy: a single failure would be made
    // good by the buffer, as the test of the system copy's remainder shows. The code is the
    // counter's default, 57.
    OpCounter counter{run, dos::Op::Read, "SRC.BIN", 2};
    counter.install();
    run.script().type("y");
    EXPECT_EQ(copy_file(run.rt(), "C:\\SRC.BIN", "C:\\DST.BIN", kind), 57);
    // A failed read is reported with the source's path, while a failed write names the
    // destination.
    EXPECT_TRUE(run.script().last_shows("C:\\SRC.BIN"));
    EXPECT_EQ(drive.read("DST.BIN"), "old");
    EXPECT_EQ(drive.names_beginning(".DST.BIN.$sw"), std::vector<std::string>{});
  }
}

TEST(CopyFailure, WriteErrorKeepsTheOldDestination) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  drive.write("SRC.BIN", pattern(40000));
  drive.write("DST.BIN", "old");
  run.fs().set_fault_hook([&](dos::Op op, const std::string&) -> std::optional<int> {
    // Every write fails, so neither the system copy nor the buffer can get a byte across.
    return op == dos::Op::Write ? std::optional<int>(61) : std::nullopt;
  });
  run.script().type("y");
  EXPECT_EQ(copy_file(run.rt(), "C:\\SRC.BIN", "C:\\DST.BIN", CopyKind::Binary), 61);
  // The user is shown the destination that was asked for, although the failing write went to the
  // temporary file beside it.
  EXPECT_TRUE(run.script().last_shows("C:\\DST.BIN"));
  EXPECT_EQ(drive.read("DST.BIN"), "old");
  EXPECT_EQ(drive.names_beginning(".DST.BIN.$sw"), std::vector<std::string>{});
}

// A disk that fills up during the system's copy of a block stops it there; the
// write that would finish the block meets the full disk too and reports it, and
// the old destination stays whole.
TEST(CopyFailure, DiskFullInsideTheSystemCopyKeepsTheOldDestination) {
  // The disk is full at the first step, in the middle and near the end of the eight whole steps,
  // so the failing write is a system copy in each round.
  for (const int full_at : {1, 4, 7}) {
    SCOPED_TRACE(testing::Message() << "full from write " << full_at);
    testkit::TempDrive drive;
    testkit::ProgramRun run(drive, starter_flavor());
    drive.write("SRC.BIN", pattern(8 * dos::kSystemCopyStep + 1000));  // eight whole steps and the rest
    drive.write("DST.BIN", "old");
    // The prefix limits the count to writes into the temporary file, which is where the bytes go
    // before the rename.
    OpCounter counter{run, dos::Op::Write, ".DST.BIN.$sw", full_at, 61};
    counter.install();
    run.script().type("y");
    EXPECT_EQ(copy_file(run.rt(), "C:\\SRC.BIN", "C:\\DST.BIN", CopyKind::Binary), 61);
    // With full_at 4, writes 1 to 3 pass, the fourth is the system copy that is stopped and the
    // fifth is the buffered attempt at the same block. That one fails too and ends the copy, so
    // the count is 5.
    EXPECT_EQ(counter.count, full_at + 1) << "the system copies up to the full one, then the first buffered write";
    EXPECT_TRUE(run.script().last_shows("C:\\DST.BIN"));
    EXPECT_EQ(drive.read("DST.BIN"), "old");
    EXPECT_EQ(drive.names_beginning(".DST.BIN.$sw"), std::vector<std::string>{});
  }
}

// A fresh copy creates only the destination itself; a failed one leaves
// nothing under its name, and a name already taken is replaced whole.
TEST(FreshCopy, WritesUnderItsOwnNameOrLeavesNothing) {
  struct Case {
    const char* what;
    bool taken;
    bool read_fails;
    const char* left;  // the destination afterwards: "new" (the source's bytes), "old", or null for none
  };
  for (const Case& c : {Case{"free name", false, false, "new"}, Case{"taken name", true, false, "new"},
                        Case{"read fails, free name", false, true, nullptr},
                        Case{"read fails, taken name", true, true, "old"}}) {
    SCOPED_TRACE(c.what);
    testkit::TempDrive drive;
    testkit::ProgramRun run(drive, starter_flavor());
    const std::string bytes = pattern(dos::kSystemCopyStep + 65000);
    drive.write("SRC.BIN", bytes);
    if (c.taken) drive.write("DST.BIN", "old");
    std::vector<std::string> created;
    int reads = 0;
    run.fs().set_fault_hook([&](dos::Op op, const std::string& path) -> std::optional<int> {
      // Recorded before any decision about failing, so that the list holds each file the copy
      // tried to create, also in the rounds where a read fails.
      if (op == dos::Op::Create) created.push_back(std::filesystem::path(path).filename().string());
      if (op != dos::Op::Read || !c.read_fails) return std::nullopt;
      // The first read succeeds, so in the failing rounds data can already stand under the new
      // name and has to be removed again.
      return ++reads >= 2 ? std::optional<int>(57) : std::nullopt;
    });
    // A key is typed only where an error report will ask for one.
    if (c.read_fails) run.script().type("y");
    EXPECT_EQ(copy_file(run.rt(), "C:\\SRC.BIN", "C:\\DST.BIN", CopyKind::Binary, CopyTarget::Fresh),
              c.read_fails ? 57 : 0);
    if (c.left == nullptr) {
      EXPECT_FALSE(std::filesystem::exists(drive.host("DST.BIN"))) << "no partial file under the name";
    } else {
      EXPECT_EQ(drive.read("DST.BIN"), std::string(c.left) == "new" ? bytes : c.left);
    }
    EXPECT_EQ(drive.names_beginning(".DST.BIN.$sw"), std::vector<std::string>{});
    if (!c.taken) {
      // The list is checked only for a free name. A taken name is replaced by way of a temporary
      // file, so other names may be created there.
      EXPECT_EQ(created, std::vector<std::string>{"DST.BIN"}) << "no temporary file on a free name";
    }
  }
}

// The copy carries its source's permission bits and modification time, whatever
// the destination's mode was, whether there was one and how it is written.
TEST(CopyAttributes, DestinationTakesTheSourceModeAndTime) {
  constexpr timespec kPast{946684800, 123456789};  // 2000-01-01, with nanoseconds
  for (const CopyKind kind : {CopyKind::Binary, CopyKind::DropGroupLines}) {
    for (const CopyTarget target : {CopyTarget::Replace, CopyTarget::Fresh}) {
      // None of these is 0644, the mode given to the old destination, so a mode kept from the
      // replaced file would show. 0444 also checks that a read-only source mode does not get in
      // the way of writing the copy.
      for (const mode_t mode : {0600, 0640, 0444, 0755}) {
        for (const bool replaces : {false, true}) {
          SCOPED_TRACE(testing::Message() << std::oct << mode << (replaces ? " over a 0644 file" : " new")
                                          << (target == CopyTarget::Fresh ? ", fresh" : ""));
          testkit::TempDrive drive;
          testkit::ProgramRun run(drive, starter_flavor());
          // The text has no group line and its lines end in CR LF already, so both kinds of copy
          // must give the same bytes.
          drive.write("SRC.INI", "[s]\r\nk=1\r\n");
          std::filesystem::permissions(drive.host("SRC.INI"), static_cast<std::filesystem::perms>(mode));
          // Set after the write, which would otherwise move the modification time to now.
          drive.set_mtime("SRC.INI", kPast);
          if (replaces) {
            drive.write("DST.INI", "old");
            std::filesystem::permissions(drive.host("DST.INI"), static_cast<std::filesystem::perms>(0644));
          }
          EXPECT_EQ(copy_file(run.rt(), "C:\\SRC.INI", "C:\\DST.INI", kind, target), 0);
          EXPECT_EQ(drive.read("DST.INI"), "[s]\r\nk=1\r\n");
          EXPECT_EQ(drive.mode("DST.INI"), mode);
          const struct stat st = drive.stat("DST.INI");
          EXPECT_EQ(st.st_mtim.tv_sec, kPast.tv_sec);
          // Compared apart from the seconds, so a copy that rounds the time to whole seconds or
          // microseconds fails here.
          EXPECT_EQ(st.st_mtim.tv_nsec, kPast.tv_nsec);
        }
      }
    }
  }
}

// Run by root, a copy keeps the owner and group of the file it replaces; a new
// destination is root's.
TEST(CopyAttributes, RootKeepsTheOwnerOfTheReplacedFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  constexpr uid_t kOther = 65534;
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  drive.write("SRC.BIN", "new");
  drive.write("DST.BIN", "old");
  // The source still belongs to root, so an owner taken over from the source would show as 0 in
  // the checks below.
  ASSERT_EQ(::chown(drive.host("DST.BIN").c_str(), kOther, kOther), 0);
  EXPECT_EQ(copy_file(run.rt(), "C:\\SRC.BIN", "C:\\DST.BIN", CopyKind::Binary), 0);
  EXPECT_EQ(copy_file(run.rt(), "C:\\SRC.BIN", "C:\\NEW.BIN", CopyKind::Binary), 0);
  EXPECT_EQ(drive.read("DST.BIN"), "new");
  EXPECT_EQ(drive.stat("DST.BIN").st_uid, kOther);
  EXPECT_EQ(drive.stat("DST.BIN").st_gid, kOther);
  EXPECT_EQ(drive.stat("NEW.BIN").st_uid, 0u);
}

TEST(CopyFailure, ReadOnlyDestinationIsReportedAndLeftAlone) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  drive.write("SRC.BIN", "new");
  drive.write("DST.BIN", "old");
  // On the host a rename needs write access to the folder and not to the file it replaces, so the
  // system alone would let this file be replaced. The error 70 has to come from the copy's own
  // look at the mode.
  std::filesystem::permissions(drive.host("DST.BIN"), std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::group_read |
                                                          std::filesystem::perms::others_read);
  run.script().type("y");
  EXPECT_EQ(copy_file(run.rt(), "C:\\SRC.BIN", "C:\\DST.BIN", CopyKind::Binary), 70);
  EXPECT_TRUE(run.script().last_shows("C:\\DST.BIN"));
  EXPECT_EQ(drive.read("DST.BIN"), "old");
  EXPECT_EQ(drive.mode("DST.BIN"), 0444u);
}

// A destination whose name has a wildcard, or that names no file (a folder
// with its final backslash), fails with 64 before anything is written: the host
// would make a file named *.BIN, or a temporary copy beside the folder. Moving
// declines it, so that the copy reports it.
TEST(CopyFailure, ADestinationThatNamesNoFileIsReportedAndNothingIsWritten) {
  for (const char* destination : {"C:\\DIR\\*.BIN", "C:\\DIR\\W?N.BIN", "C:\\DIR\\"}) {
    for (const CopyTarget target : {CopyTarget::Replace, CopyTarget::Fresh}) {
      SCOPED_TRACE(testing::Message() << destination << (target == CopyTarget::Fresh ? ", fresh" : ""));
      testkit::TempDrive drive;
      testkit::ProgramRun run(drive, starter_flavor());
      drive.write("SRC.BIN", "new");
      std::filesystem::create_directory(drive.host("DIR"));
      // Asked before any key is typed, because a move that declines reports nothing. The source
      // must still be there for the copy that follows.
      EXPECT_FALSE(move_file(run.rt(), "C:\\SRC.BIN", destination));
      run.script().type("y");
      EXPECT_EQ(copy_file(run.rt(), "C:\\SRC.BIN", destination, CopyKind::Binary, target), 64);
      EXPECT_TRUE(run.script().last_shows(destination));
      std::set<std::string> names;
      // The walk goes into DIR as well, so a stray file is found both inside the folder and beside
      // it.
      for (const auto& entry : std::filesystem::recursive_directory_iterator(drive.root()))
        names.insert(entry.path().lexically_relative(drive.root()).string());
      EXPECT_EQ(names, (std::set<std::string>{"DIR", "SRC.BIN"}));
    }
  }
}

TEST(CopyFailure, TemporaryFilesOfOtherWritersAreNeitherRemovedNorInTheWay) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  drive.write("SRC.BIN", "new");
  // Both names are taken beforehand: the bare prefix and the one that first_temp_name gives for
  // it. The copy has to find another name and may not overwrite either.
  const std::vector<std::string> others{".DST.BIN.$sw", first_temp_name(".DST.BIN.$sw")};
  for (const std::string& name : others) drive.write(name, "another writer's");
  EXPECT_EQ(copy_file(run.rt(), "C:\\SRC.BIN", "C:\\DST.BIN", CopyKind::Binary), 0);
  EXPECT_EQ(drive.read("DST.BIN"), "new");
  for (const std::string& name : others) EXPECT_EQ(drive.read(name), "another writer's") << name;
  // Still as many as before: the copy's own temporary file is gone and the others are all there.
  EXPECT_EQ(drive.names_beginning(".DST.BIN.$sw").size(), others.size());
}

// What a folder holds, entry by entry: the kind, bytes or link target, mode,
// modification time and owner.
std::map<std::string, std::string> entries(const std::filesystem::path& folder) {
  std::map<std::string, std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    struct stat st;
    // lstat describes a link itself and not the file it points to. EXPECT is used because the
    // ASSERT macros work only in functions that return nothing.
    EXPECT_EQ(::lstat(e.path().c_str(), &st), 0);
    if (S_ISLNK(st.st_mode)) {
      // A link is described by its target alone; its own time is that of its creation and would
      // differ between two runs.
      found[e.path().filename()] = "link to " + std::filesystem::read_symlink(e.path()).string();
      continue;
    }
    found[e.path().filename()] = testkit::read_file(e.path()).value_or("(unreadable)") + " mode " +
                                 std::to_string(st.st_mode) + " time " + std::to_string(st.st_mtim.tv_sec) + "." +
                                 std::to_string(st.st_mtim.tv_nsec) + " owner " + std::to_string(st.st_uid) + ":" +
                                 std::to_string(st.st_gid);
  }
  return found;
}

// A move leaves what the copy followed by the removal of the source leaves, as
// a restore deletes its unpacked copies; a link leaves what a fresh copy
// leaves, the source staying. Where either cannot, it declines, changing
// nothing, and the copy that follows leaves the same.
TEST(MoveAndLinkFile, LeaveWhatTheCopyLeavesOrDecline) {
  constexpr timespec kPast{946684800, 123456789};
  struct Case {
    const char* name;
    std::function<void(const testkit::TempDrive&)> arrange;  // beyond SRC.BIN and DST.BIN
    const char* destination;
    // What move_file and link_file must return. A link needs a free name, so every row that goes
    // over an existing file expects false for it.
    bool moves, links;
  } cases[] = {
      {"over a file", {}, "C:\\DST.BIN", true, false},
      {"a new file", {}, "C:\\NEW.BIN", true, true},
      {"over a file spelt otherwise",
       [](const testkit::TempDrive& d) { std::filesystem::rename(d.host("DST.BIN"), d.host("dst.bin")); },
       "C:\\DST.BIN", true, false},
      {"over a file of another owner",  // run by root, the owner and group are kept
       [](const testkit::TempDrive& d) {
         if (::geteuid() == 0) {
           ASSERT_EQ(::chown(d.host("DST.BIN").c_str(), 65534, 65534), 0);
         }
       },
       "C:\\DST.BIN", true, false},
      {"over a link", [](const testkit::TempDrive& d) { std::filesystem::create_symlink("OTHER.BIN", d.host("LINK.BIN")); },
       "C:\\LINK.BIN", true, false},
      {"over a read-only file",
       [](const testkit::TempDrive& d) { std::filesystem::permissions(d.host("DST.BIN"), std::filesystem::perms(0444)); },
       "C:\\DST.BIN", false, false},
      {"from a link",
       [](const testkit::TempDrive& d) {
         std::filesystem::rename(d.host("SRC.BIN"), d.host("REAL.BIN"));
         std::filesystem::create_symlink("REAL.BIN", d.host("SRC.BIN"));
       },
       "C:\\NEW.BIN", false, false},
      {"from a file with its set-group-id bit",  // bits the copy does not carry
       [](const testkit::TempDrive& d) { ASSERT_EQ(::chmod(d.host("SRC.BIN").c_str(), 02750), 0); }, "C:\\NEW.BIN",
       false, false},
      {"from a missing file", [](const testkit::TempDrive& d) { std::filesystem::remove(d.host("SRC.BIN")); },
       "C:\\NEW.BIN", false, false},
      {"into a missing folder", {}, "C:\\NONE\\DST.BIN", false, false},
      {"onto another drive", {}, "D:\\DST.BIN", false, false},
      {"refused by the system as across file systems", {}, "C:\\NEW.BIN", false, false},
  };
  struct Outcome {
    std::map<std::string, std::string> c, d;
    int code;
    std::string err;
  };
  for (const Case& c : cases) {
    for (const bool link : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (link ? ", linked" : ", moved"));
      const CopyTarget target = link ? CopyTarget::Fresh : CopyTarget::Replace;
      // Plays one case from the start on new drives, with or without trying the shortcut first, so
      // that the two outcomes can be compared whole. A shortcut that declines is followed by the
      // ordinary copy, as its callers do.
      const auto put = [&](bool shortcut) {
        testkit::TempDrive drive, other;
        drive.env().set("SWD_DRIVE_D", other.root().string());
        drive.write("SRC.BIN", "saved copy");
        EXPECT_EQ(::chmod(drive.host("SRC.BIN").c_str(), 0640), 0);
        drive.write("DST.BIN", "old");
        drive.write("OTHER.BIN", "other");
        // Both runs need equal times to compare equal. They are set before the case's own
        // arrangement, which may rename or remove these files.
        for (const char* name : {"SRC.BIN", "DST.BIN", "OTHER.BIN"}) drive.set_mtime(name, kPast);
        if (c.arrange) c.arrange(drive);
        testkit::ProgramRun run(drive, starter_flavor(), "y\ny\n");
        bool taken = false;
        if (shortcut) {
          // The name of the case is more than a label here: its first word switches on the
          // refusal, so renaming the case would turn that off.
          if (std::string_view(c.name).starts_with("refused")) {
            run.fs().set_fault_hook([](dos::Op op, const std::string&) -> std::optional<int> {
              return op == dos::Op::Rename || op == dos::Op::Create ? std::optional<int>(dos::map_errno(EXDEV))
                                                                     : std::nullopt;
            });
          }
          taken = link ? link_file(run.rt(), "C:\\SRC.BIN", c.destination)
                       : move_file(run.rt(), "C:\\SRC.BIN", c.destination);
          EXPECT_EQ(taken, link ? c.links : c.moves);
          // The refusal is meant for the shortcut alone; left in place, it would also stop the
          // copy that has to take over.
          run.fs().set_fault_hook(nullptr);
        }
        const int code = taken ? 0 : copy_file(run.rt(), "C:\\SRC.BIN", c.destination, CopyKind::Binary, target);
        // After a move the source is gone already and remove just returns false. After a copy it
        // is deleted here, which makes both folders comparable.
        if (!link) std::filesystem::remove(drive.host("SRC.BIN"));
        return Outcome{entries(drive.root()), entries(other.root()), code, run.err()};
      };
      const Outcome copied = put(false), shortcut = put(true);
      EXPECT_EQ(shortcut.c, copied.c);
      EXPECT_EQ(shortcut.d, copied.d);
      EXPECT_EQ(shortcut.code, copied.code);
      // Equal error text shows that a shortcut that declines adds no report of its own to the one
      // the copy gives.
      EXPECT_EQ(shortcut.err, copied.err);
    }
  }
}

}  // namespace
}  // namespace common
