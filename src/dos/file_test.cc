/*
 * Runs File, LineReader and LineWriter on real files in a temporary folder mapped as drive C:.
 * Most tests prepare or inspect the host file directly and use the DOS path only for the step
 * under test, so that a mistake in reading cannot hide one in writing. Failures are compared by
 * the code they throw, and the fault hook stands in for disk errors that are hard to cause for
 * real.
 */
#include "dos/file.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "testing/temp_drive.h"
#include "testing/thrown_code.h"

namespace fs = std::filesystem;

namespace dos {
namespace {

class FileTest : public ::testing::Test {
 protected:
  // The environment is built first because it creates the folder: FileSystem maps a drive only if
  // its folder exists at construction.
  FileTest() : fsys(env_with_c(), dir.root() / "c") {}
  MapEnvironment env_with_c() {
    dir.make_dir("c");
    return MapEnvironment(std::map<std::string, std::string>{{"SWD_DRIVE_C", (dir.root() / "c").string()}});
  }
  fs::path c() const { return dir.root() / "c"; }

  std::vector<std::string> read_lines(const std::string& content, std::size_t buffer_size) {
    dir.write("c/LINES.TXT", content);
    File file = File::open_read(fsys, "C:\\LINES.TXT");
    LineReader reader(file, buffer_size);
    std::vector<std::string> lines;
    for (std::string line; reader.read_line(line);) lines.push_back(line);
    return lines;
  }

  // Must be declared before fsys, whose initialiser already uses it.
  testkit::TempDrive dir;
  FileSystem fsys;
};

TEST_F(FileTest, LineEndsAtCrLfLoneLfAndLoneCr) {
  using Lines = std::vector<std::string>;
  // Only CR followed by LF is a pair. "\n\r\r\n" is thus LF, CR and CR LF, three empty lines, and
  // the LF CR in "a\n\rb" is two line ends with an empty line between. The text with a NUL is
  // given its length, 12 with the line end and 10 without, or it would be cut at the NUL.
  const std::pair<std::string, Lines> cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo", {"one", "two"}},
      {"one\rtwo\r", {"one", "two"}},
      {"one\r\n\r\nthree", {"one", "", "three"}},
      {"\n\r\r\n", {"", "", ""}},
      {"a\n\rb", {"a", "", "b"}},
      {std::string("nul\0inside\r\n", 12), {std::string("nul\0inside", 10)}},
  };
  // Small buffers put the CR of a CR LF at the end of one fill and the LF in the next.
  for (std::size_t buffer_size : {1, 2, 3, 4096})
    for (const auto& [content, lines] : cases)
      EXPECT_EQ(read_lines(content, buffer_size), lines) << buffer_size << " " << testing::PrintToString(content);
}

TEST_F(FileTest, MegabyteLine) {
  // The line fills the 4096-byte buffer 256 times before its end appears, so the text must be
  // gathered across fills.
  const std::string big(1 << 20, 'x');
  EXPECT_EQ(read_lines(big + "\r\nend", 4096), (std::vector<std::string>{big, "end"}));
}

TEST_F(FileTest, LineWriterEndsEveryLineWithCrLf) {
  {
    File file = File::create(fsys, "C:\\OUT.INI");
    // With a limit of 8 the first line, 11 bytes with its end, is flushed at once. The empty line
    // waits as 2 bytes until the third brings the buffer to 13.
    LineWriter writer(file, 8);
    writer.write_line("[section]");
    writer.write_line("");
    writer.write_line("key=value");
  }  // the destructor flushes the rest
  EXPECT_EQ(testkit::read_file(c() / "OUT.INI"), "[section]\r\n\r\nkey=value\r\n");
}

TEST_F(FileTest, BytesWrittenAreReadBack) {
  std::string data;
  // As 7 is odd, the pattern runs through all 256 byte values, CR, LF and NUL among them, so any
  // translation of the bytes would show.
  for (int i = 0; i < 200000; ++i) data += static_cast<char>(i * 7);
  File out = File::create(fsys, "C:\\DATA.BIN");
  out.write(data);
  EXPECT_EQ(out.attributes().size, static_cast<std::int64_t>(data.size()));
  out.close();
  EXPECT_FALSE(out.is_open());

  File in = File::open_read(fsys, "c:\\data.bin");
  // The 10 spare bytes let the loop read past the expected end, so a file that came out too long
  // would be noticed.
  std::string back(data.size() + 10, '\0');
  std::size_t got = 0;
  while (std::size_t n = in.read(back.data() + got, back.size() - got)) got += n;
  back.resize(got);
  EXPECT_EQ(back, data);
}

// The system's copy takes what it can and stops at the source's end.
TEST_F(FileTest, CopyToCopiesInsideTheSystemUpToTheEnd) {
  std::string data;
  for (int i = 0; i < 70000; ++i) data += static_cast<char>(i * 13);
  dir.write("c/SOURCE.BIN", data);
  File in = File::open_read(fsys, "C:\\SOURCE.BIN");
  File out = File::create(fsys, "C:\\COPY.BIN");
  // Each call goes on from the last position: of 70000 bytes, 30000 are taken, then the remaining
  // 40000 of the 50000 asked for, then none.
  EXPECT_EQ(in.copy_to(out, 30000), 30000u);
  EXPECT_EQ(in.copy_to(out, 50000), 40000u) << "stops at the end";
  EXPECT_EQ(in.copy_to(out, 10), 0u);
  out.close();
  EXPECT_EQ(testkit::read_file(c() / "COPY.BIN"), data);
}

// The fault hook sees each system copy as a read of its source and a write of
// its target; a fault there stops the copy where it stands, as the system's own
// failure does, and the write that would go on meets it.
TEST_F(FileTest, FaultHookStopsTheSystemCopy) {
  dir.write("c/SOURCE.BIN", std::string(70000, 's'));
  for (const auto& [failing, host] : {std::pair{Op::Read, "SOURCE.BIN"}, std::pair{Op::Write, "COPY.BIN"}}) {
    bool fail = false;
    std::vector<Op> seen;
    fsys.set_fault_hook([&](Op op, const std::string& path) -> std::optional<int> {
      seen.push_back(op);
      return fail && op == failing && path == (c() / host).string() ? std::optional<int>(61) : std::nullopt;
    });
    File in = File::open_read(fsys, "C:\\SOURCE.BIN");
    File out = File::create(fsys, "C:\\COPY.BIN");
    // Drops the Open and Create entries, so that only the copy's own questions are compared. 30000
    // bytes fit in one kSystemCopyStep, hence a single Read and Write pair.
    seen.clear();
    EXPECT_EQ(in.copy_to(out, 30000), 30000u);
    EXPECT_EQ(seen, (std::vector<Op>{Op::Read, Op::Write}));
    fail = true;
    EXPECT_EQ(in.copy_to(out, 30000), 0u) << host;
    EXPECT_EQ(fs::file_size(c() / "COPY.BIN"), 30000u);
    char byte = 's';
    // copy_to reports a fault only by its count, so the code has to come from the plain read or
    // write that follows.
    const auto go_on = [&] { failing == Op::Read ? void(in.read(&byte, 1)) : out.write(&byte, 1); };
    EXPECT_EQ(testkit::thrown_code(go_on), 61);
  }
}

TEST_F(FileTest, CreateReplacesCreateNewRefuses) {
  dir.write("c/OLD.INI", "long old content");
  // The lower-case name must find OLD.INI rather than make a second file. The temporary File
  // closes at the end of the statement, before the content is checked.
  File::create(fsys, "C:\\old.ini").write("new");
  EXPECT_EQ(testkit::read_file(c() / "OLD.INI"), "new");
  EXPECT_EQ(testkit::thrown_code([&] { File::create_new(fsys, "C:\\OLD.INI"); }), 58);
  EXPECT_EQ(testkit::read_file(c() / "OLD.INI"), "new");
  File::create_new(fsys, "C:\\FRESH.INI").write("fresh");
  EXPECT_EQ(testkit::read_file(c() / "FRESH.INI"), "fresh");
}

// The identity stays while the file is unchanged and changes with a write in
// place of the same size (its modification time) and with a replacement.
TEST_F(FileTest, IdentityChangesWithEveryNewVersion) {
  // Opens the path anew on each call, so it describes the file that has the name now and not one
  // held open.
  const auto identity = [&] { return File::open_read(fsys, "C:\\ID.INI").identity(); };
  dir.write("c/ID.INI", "one");
  const FileIdentity first = identity();
  EXPECT_EQ(identity(), first);
  EXPECT_EQ(first.size, 3);
  // Five seconds back, so that the write below gets a different time even on a coarse clock.
  fs::last_write_time(c() / "ID.INI", fs::last_write_time(c() / "ID.INI") - std::chrono::seconds(5));
  const FileIdentity older = identity();
  EXPECT_NE(older, first);
  {
    File in_place = File::create(fsys, "C:\\ID.INI");
    in_place.write("two");
  }
  EXPECT_NE(identity(), older);
  // The new file is made while the old one still exists, so the two cannot share an inode number.
  dir.write("c/ID.NEW", "two");
  fs::rename(c() / "ID.NEW", c() / "ID.INI");
  EXPECT_NE(identity().inode, older.inode);
}

TEST_F(FileTest, SetModeChangesOnlyAModeThatDiffers) {
  dir.write("c/MODE.INI", "mode");
  fs::permissions(c() / "MODE.INI", fs::perms::owner_read | fs::perms::owner_write);
  File file = File::open_read(fsys, "C:\\MODE.INI");
  const FileIdentity before = file.identity();
  // Past a tick of a coarse file system clock, so that a change shows.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  file.set_mode(0600);
  // A chmod updates the change time even when the bits stay the same, so an equal ctime shows that
  // none was made.
  EXPECT_EQ(file.identity().ctime_ns, before.ctime_ns) << "the same bits leave the file untouched";
  file.set_mode(0640);
  EXPECT_EQ(file.attributes().mode, 0640u);
}

TEST_F(FileTest, OpenFailuresCarryTheirCodes) {
  dir.make_dir("c/FOLDER");
  // The last row fails because no drive Q: is mapped, before the host is asked for any file. The
  // folder can be opened for reading and is refused by its type.
  const std::pair<const char*, int> cases[] = {
      {"C:\\NONE.INI", 53},
      {"C:\\NONE\\FILE.INI", 76},
      {"C:\\FOLDER", 75},
      {"Q:\\FILE.INI", 76},
  };
  for (const auto& [path, code] : cases) EXPECT_EQ(testkit::thrown_code([&] { File::open_read(fsys, path); }), code) << path;
  EXPECT_EQ(testkit::thrown_code([&] { File::create(fsys, "C:\\NONE\\FILE.INI"); }), 76);
  EXPECT_EQ(testkit::thrown_code([&] { File::create(fsys, "C:\\FOLDER"); }), 75);
}

TEST_F(FileTest, FaultHookIsAskedOnEveryRead) {
  dir.write("c/SOURCE.BIN", std::string(10000, 's'));
  int reads = 0;
  fsys.set_fault_hook([&](Op op, const std::string& host) -> std::optional<int> {
    if (op != Op::Read || host != (c() / "SOURCE.BIN").string()) return std::nullopt;
    // The third read fails with 7000 or more bytes still unread, so the 57 can come only from the
    // hook.
    return ++reads == 3 ? std::optional<int>(57) : std::nullopt;
  });
  File file = File::open_read(fsys, "C:\\SOURCE.BIN");
  char buffer[1000];
  EXPECT_EQ(file.read(buffer, sizeof buffer), sizeof buffer);
  EXPECT_EQ(file.read(buffer, sizeof buffer), sizeof buffer);
  EXPECT_EQ(testkit::thrown_code([&] { file.read(buffer, sizeof buffer); }), 57);
}

TEST_F(FileTest, FaultHookFailsOpenCreateAndWrite) {
  dir.write("c/A.INI", "a");
  for (Op failing : {Op::Open, Op::Create, Op::Write}) {
    fsys.set_fault_hook([&](Op op, const std::string&) -> std::optional<int> {
      return op == failing ? std::optional<int>(70) : std::nullopt;
    });
    // The calls run in the order of the loop's operations, so each round passes the earlier steps
    // and stops at its own: with Op::Write, both opens succeed and only the write throws.
    const int code = testkit::thrown_code([&] {
      File::open_read(fsys, "C:\\A.INI");
      File::create(fsys, "C:\\B.INI").write("b");
    });
    EXPECT_EQ(code, 70) << static_cast<int>(failing);
  }
}

}  // namespace
}  // namespace dos
