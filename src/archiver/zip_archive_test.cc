// Runs the real PKZIP.EXE and PKUNZIP.EXE as child processes on a temporary drive
// C: and checks their archives against Info-ZIP zip and unzip.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/child.h"
#include "testing/temp_drive.h"

namespace {

namespace fs = std::filesystem;

// Runs a program (a path, or a name looked up on PATH) in `cwd` and waits for it,
// its standard output and error kept together in `out`; `file_limit` bounds the
// size of every file it writes (a larger write kills it).
testkit::Outcome spawn(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd,
                       rlim_t file_limit = RLIM_INFINITY) {
  return testkit::run({.program = program, .args = args, .cwd = cwd, .merge_err = true, .file_limit = file_limit});
}

std::string program(const std::string& name) { return (testkit::bin_dir() / name).string(); }

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Entry name -> content, read with libzip; names decoded strictly by the ZIP rules
// (UTF-8 only where the entry carries the UTF-8 flag).
std::map<std::string, std::string> entries(const fs::path& archive) {
  std::map<std::string, std::string> result;
  zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, nullptr);
  if (za == nullptr) return result;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(za, i, 0, &st);
    std::string data(st.size, '\0');
    zip_file_t* zf = zip_fopen_index(za, i, 0);
    zip_fread(zf, data.data(), data.size());
    zip_fclose(zf);
    result[zip_get_name(za, i, ZIP_FL_ENC_STRICT)] = data;
  }
  zip_discard(za);
  return result;
}

// Writes an archive with libzip: entries (name, content), deflated or stored.
void make_zip(const fs::path& archive, const std::vector<std::pair<std::string, std::string>>& files,
              bool deflate = true) {
  zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
  ASSERT_NE(za, nullptr);
  for (const auto& [name, content] : files) {
    zip_source_t* src = zip_source_buffer(za, content.data(), content.size(), 0);
    const zip_int64_t index = zip_file_add(za, name.c_str(), src, 0);
    ASSERT_GE(index, 0) << name;
    zip_set_file_compression(za, index, deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
  }
  ASSERT_EQ(zip_close(za), 0);
}

// Sets the uncompressed size that every header with the signature declares
// (field offset 24 in a central directory header, 22 in a local header).
void declare_size(std::string& bytes, std::string_view signature, std::size_t field, std::uint32_t size) {
  for (std::size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 4)) {
    for (int i = 0; i < 4; ++i) bytes[at + field + i] = static_cast<char>(size >> (8 * i));
  }
}

// Bytes that do not compress.
std::string noise(std::size_t n) {
  std::string bytes(n, '\0');
  std::uint32_t x = 12345;
  for (char& c : bytes) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  return bytes;
}

// A file with the mode and modification time it is given and should come out
// with; `listed` is the mode as zipinfo lists it.
struct Kept {
  std::string name;
  mode_t mode;
  const char* listed;
  std::time_t mtime;
};

// 2001-09-09 01:46:40 UTC; one second later, which no DOS time holds; a
// read-only file.
const std::vector<Kept> kKept{{"A.INI", 0600, "-rw-------", 1000000000},
                              {"B.INI", 0644, "-rw-r--r--", 1000000001},
                              {"C.INI", 0444, "-r--r--r--", 1234567891}};

void write_kept(const fs::path& dir, const Kept& file) {
  write_text(dir / file.name, "content of " + file.name);
  const timespec times[2] = {{file.mtime, 0}, {file.mtime, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / file.name).c_str(), times, 0), 0) << file.name;
  ASSERT_EQ(chmod((dir / file.name).c_str(), file.mode), 0) << file.name;
}

// "644 @1000000000": permission bits and modification time, as a failure shows them.
std::string mode_and_time(mode_t mode, std::time_t mtime) {
  std::ostringstream text;
  text << std::oct << mode << std::dec << " @" << mtime;
  return text.str();
}

std::string mode_and_time(const fs::path& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) return "missing";
  return mode_and_time(st.st_mode & 07777, st.st_mtime);
}

class ArchiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_ = top_.root() / "c";
    fs::create_directories(drive_ / "SWD1");
    setenv("SWD_DRIVE_C", drive_.c_str(), 1);
  }

  // Runs the program as an unprivileged user, so that permissions bind even when
  // the tests run as root: then the drive is handed to user 65534 and the program
  // started through setpriv.
  testkit::Outcome spawn_unprivileged(const std::string& program, const std::vector<std::string>& args,
                                      const fs::path& cwd) {
    testkit::give_to_unprivileged(top_.root());
    return testkit::run({.program = program, .args = args, .cwd = cwd, .merge_err = true, .unprivileged = true});
  }

  testkit::TempDrive top_;
  fs::path drive_;
};

TEST_F(ArchiverTest, PackedArchiveIsCleanForInfoZipAndUnpacksToTheSameFiles) {
  const fs::path dir = drive_ / "SWD1";
  const std::string binary("PMCC\0\x01\xff\x80 data", 14);
  write_text(dir / "WIN.INI", "[windows]\r\nload=\r\n");
  write_text(dir / "MAIN.GRP", binary);
  write_text(dir / "CAFÉ.TXT", "accent");

  testkit::Outcome packed = spawn(program("PKZIP.EXE"), {"C:\\SWD1\\SWD1.ZIP", "C:\\SWD1\\*.*"}, drive_);
  ASSERT_EQ(packed.status, 0) << packed.out;
  EXPECT_NE(packed.out.find("  adding: WIN.INI\n"), std::string::npos) << packed.out;

  testkit::Outcome tested = spawn("unzip", {"-t", (dir / "SWD1.ZIP").string()}, drive_);
  EXPECT_EQ(tested.status, 0) << tested.out;
  const std::map<std::string, std::string> expected{
      {"WIN.INI", "[windows]\r\nload=\r\n"}, {"MAIN.GRP", binary}, {"CAFÉ.TXT", "accent"}};
  EXPECT_EQ(entries(dir / "SWD1.ZIP"), expected);

  fs::create_directories(drive_ / "OUT");
  testkit::Outcome unpacked = spawn(program("PKUNZIP.EXE"), {"-o", "C:\\SWD1\\SWD1.ZIP"}, drive_ / "OUT");
  ASSERT_EQ(unpacked.status, 0) << unpacked.out;
  EXPECT_EQ(names_in(drive_ / "OUT"), (std::set<std::string>{"WIN.INI", "MAIN.GRP", "CAFÉ.TXT"}));
  EXPECT_EQ(read_text(drive_ / "OUT" / "MAIN.GRP"), binary);
}

// Files deflated in parallel blocks, and those at the edges of a block, pack on
// one processor and on several into archives that Info-ZIP finds clean, that
// libzip reads back byte for byte and that PKUNZIP unpacks to the same files.
TEST_F(ArchiverTest, LargeAndBlockSizedFilesPackWholeOnOneProcessorAndOnMany) {
  constexpr std::size_t kBlock = std::size_t{1} << 17;
  const fs::path dir = drive_ / "SWD1";
  std::string text;
  while (text.size() < 9 * kBlock) text += "[386Enh]\r\ndevice=" + std::to_string(text.size()) + ".386\r\n";
  const std::map<std::string, std::string> files{{"EMPTY.INI", ""},
                                                 {"SMALL.INI", "[windows]\r\n"},
                                                 {"BLOCK.DAT", text.substr(0, kBlock)},
                                                 {"BLOCK1.DAT", text.substr(0, kBlock + 1)},
                                                 {"LARGE.DAT", text.substr(0, 9 * kBlock - 3) + noise(2 * kBlock)}};
  for (const auto& [name, content] : files) write_text(dir / name, content);
  for (const std::string cpus : {"0", "0-7"}) {
    const fs::path out = drive_ / ("OUT" + cpus);
    fs::create_directories(out);
    testkit::Outcome r = spawn("taskset", {"-c", cpus, program("PKZIP.EXE"), "C:\\X.ZIP", "C:\\SWD1\\*.*"}, drive_);
    ASSERT_EQ(r.status, 0) << cpus << ": " << r.out;
    testkit::Outcome tested = spawn("unzip", {"-t", (drive_ / "X.ZIP").string()}, drive_);
    EXPECT_EQ(tested.status, 0) << cpus << ": " << tested.out;
    EXPECT_TRUE(entries(drive_ / "X.ZIP") == files) << cpus;
    r = spawn(program("PKUNZIP.EXE"), {"-o", "C:\\X.ZIP"}, out);
    ASSERT_EQ(r.status, 0) << cpus << ": " << r.out;
    for (const auto& [name, content] : files) EXPECT_TRUE(read_text(out / name) == content) << cpus << " " << name;
    fs::remove(drive_ / "X.ZIP");
  }
}

// Name -> content, mode and modification time of every file in the folder.
std::map<std::string, std::string> files_in(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : names_in(dir)) files[name] = mode_and_time(dir / name) + " " + read_text(dir / name);
  return files;
}

// Many entries, enough to inflate on several threads, among them one with a bad
// CRC, one refused for its name and one name twice in different cases, unpack
// on one processor and on several to the same files, report and status.
TEST_F(ArchiverTest, UnpacksTheSameOnOneProcessorAndOnMany) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 300; ++i) files.push_back({"F" + std::to_string(i) + ".DAT", noise(40000 + i)});
  files.insert(files.begin() + 100, {"BAD.TXT", "the bytes whose CRC is broken"});
  files.insert(files.begin() + 150, {"../EVIL.TXT", "refused"});
  files.insert(files.begin() + 200, {"DUP.TXT", "first"});
  files.push_back({"dup.txt", "second"});
  make_zip(drive_ / "MANY.ZIP", files, false);
  std::string bytes = read_text(drive_ / "MANY.ZIP");
  bytes[bytes.find("the bytes whose CRC")] ^= 1;
  write_text(drive_ / "MANY.ZIP", bytes);

  std::vector<testkit::Outcome> runs;
  // The file the bad entry must leave alone has the same time in both folders.
  const fs::file_time_type kept_time = fs::file_time_type::clock::now() - std::chrono::hours(24);
  for (const std::string cpus : {"0", "0-7"}) {
    const fs::path out = drive_ / ("OUT" + cpus);
    fs::create_directories(out);
    write_text(out / "BAD.TXT", "kept");
    fs::last_write_time(out / "BAD.TXT", kept_time);
    runs.push_back(spawn("taskset", {"-c", cpus, program("PKUNZIP.EXE"), "-o", "C:\\MANY.ZIP"}, out));
    EXPECT_EQ(runs.back().status, 1) << cpus << ": " << runs.back().out;
    EXPECT_EQ(read_text(out / "BAD.TXT"), "kept") << cpus;
    EXPECT_EQ(read_text(out / "DUP.TXT"), "second") << cpus;
    EXPECT_EQ(read_text(out / "F299.DAT"), noise(40299)) << cpus;
  }
  EXPECT_NE(runs[0].out.find("BAD.TXT: "), std::string::npos) << runs[0].out;
  EXPECT_NE(runs[0].out.find("../EVIL.TXT: refused"), std::string::npos) << runs[0].out;
  EXPECT_EQ(runs[0].out, runs[1].out);
  EXPECT_TRUE(files_in(drive_ / "OUT0") == files_in(drive_ / "OUT0-7"));
  EXPECT_EQ(files_in(drive_ / "OUT0").size(), 302u);
}

// The entries of one DOS name, in any spellings and far apart, come out as one
// file with the last one's data: spelt as the file the folder held, else as the
// first entry. Each entry's target is found when its turn comes, on one
// processor and on several threads (the large entries between make them).
TEST_F(ArchiverTest, EntriesOfOneNameEndInOneFileWithTheLastOnesData) {
  struct Family {
    std::string held;  // the file of that name in the folder beforehand, if any
    std::vector<std::string> spellings;
    std::string kept;  // the one file of that name afterwards
  };
  const std::vector<Family> families{{"", {"new.txt", "NEW.TXT", "New.Txt"}, "new.txt"},
                                     {"Old.txt", {"OLD.TXT", "old.txt"}, "Old.txt"},
                                     {"ONE.TXT", {"ONE.TXT", "one.txt", "One.Txt"}, "ONE.TXT"}};
  const auto data = [](std::size_t round, const Family& family) { return std::to_string(round) + " " + family.kept; };
  std::vector<std::pair<std::string, std::string>> files;
  std::set<std::string> expected;
  for (std::size_t round = 0; round < 3; ++round) {
    for (const Family& family : families) {
      if (round < family.spellings.size()) files.push_back({family.spellings[round], data(round, family)});
    }
    for (int i = 0; i < 5; ++i) {
      files.push_back({"F" + std::to_string(round) + std::to_string(i) + ".DAT", noise(1 << 20)});
      expected.insert(files.back().first);
    }
  }
  make_zip(drive_ / "DUP.ZIP", files, false);
  for (const Family& family : families) expected.insert(family.kept);

  for (const std::string cpus : {"0", "0-7"}) {
    const fs::path out = drive_ / ("OUT" + cpus);
    fs::create_directories(out);
    for (const Family& family : families) {
      if (!family.held.empty()) write_text(out / family.held, "held");
    }
    testkit::Outcome r = spawn("taskset", {"-c", cpus, program("PKUNZIP.EXE"), "-o", "C:\\DUP.ZIP"}, out);
    ASSERT_EQ(r.status, 0) << cpus << ": " << r.out;
    EXPECT_EQ(names_in(out), expected) << cpus;
    for (const Family& family : families) {
      EXPECT_EQ(read_text(out / family.kept), data(family.spellings.size() - 1, family)) << cpus << " " << family.kept;
    }
  }
}

TEST_F(ArchiverTest, RepackingReplacesTheEntryOfTheSameNameAndKeepsTheOthers) {
  const fs::path dir = drive_ / "SWD1";
  write_text(dir / "A.INI", "old");
  write_text(dir / "B.INI", "b");
  ASSERT_EQ(spawn(program("PKZIP.EXE"), {"C:\\SWD1\\X.ZIP", "C:\\SWD1\\*.INI"}, drive_).status, 0);
  fs::remove(dir / "A.INI");
  write_text(dir / "a.ini", "new");

  testkit::Outcome again = spawn(program("PKZIP.EXE"), {"c:\\swd1\\x.zip", "C:\\SWD1\\A.INI"}, drive_);
  ASSERT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(entries(dir / "X.ZIP"),
            (std::map<std::string, std::string>{{"a.ini", "new"}, {"B.INI", "b"}}));
}

// libzip writes a replaced entry in its place in the archive, before the new
// ones, and never reads a file whose entry a later file of the same run takes
// over: however such files mix with new ones, small or larger than what is
// deflated ahead of libzip, the run ends with a clean archive of the last data
// of each name.
TEST_F(ArchiverTest, FilesReplacingEntriesPackWholeWhateverTheirPlaceInTheRun) {
  const fs::path dir = drive_ / "SWD1";
  const std::string large = noise(5 << 20);
  write_text(dir / "LARGE.DAT", large);
  write_text(dir / "NEW.DAT", "new");
  write_text(dir / "OLD.DAT", "replaced");
  struct Case {
    const char* what;
    std::vector<std::string> patterns;
    std::map<std::string, std::string> entries;
  };
  const std::vector<Case> cases{
      {"a new small file before a replacing one", {"C:\\SWD1\\NEW.DAT", "C:\\SWD1\\OLD.DAT"},
       {{"OLD.DAT", "replaced"}, {"KEPT.DAT", "kept"}, {"NEW.DAT", "new"}}},
      {"a new large file before a replacing one", {"C:\\SWD1\\LARGE.DAT", "C:\\SWD1\\OLD.DAT"},
       {{"OLD.DAT", "replaced"}, {"KEPT.DAT", "kept"}, {"LARGE.DAT", large}}},
      {"a large file twice", {"C:\\SWD1\\LARGE.DAT", "C:\\SWD1\\NEW.DAT", "C:\\SWD1\\LARGE.DAT"},
       {{"OLD.DAT", "old"}, {"KEPT.DAT", "kept"}, {"LARGE.DAT", large}, {"NEW.DAT", "new"}}},
  };
  for (const Case& c : cases) {
    make_zip(dir / "X.ZIP", {{"OLD.DAT", "old"}, {"KEPT.DAT", "kept"}});
    std::vector<std::string> args{"C:\\SWD1\\X.ZIP"};
    args.insert(args.end(), c.patterns.begin(), c.patterns.end());
    testkit::Outcome packed = spawn(program("PKZIP.EXE"), args, drive_);
    ASSERT_EQ(packed.status, 0) << c.what << ": " << packed.out;
    testkit::Outcome tested = spawn("unzip", {"-t", (dir / "X.ZIP").string()}, drive_);
    EXPECT_EQ(tested.status, 0) << c.what << ": " << tested.out;
    EXPECT_TRUE(entries(dir / "X.ZIP") == c.entries) << c.what;
  }
}

// Each pattern's files come from its own folder, by bare name, the last file of
// a name taking its entry; a file that cannot be read fails the pack under its
// DOS path and leaves no archive.
TEST_F(ArchiverTest, FilesOfSeveralFoldersPackFromTheirOwnFolders) {
  fs::create_directories(drive_ / "SWD2");
  write_text(drive_ / "SWD1" / "A.INI", "a1");
  write_text(drive_ / "SWD1" / "B.INI", "b1");
  write_text(drive_ / "SWD2" / "B.INI", "b2");
  write_text(drive_ / "SWD2" / "C.INI", "c2");
  const std::vector<std::string> patterns{"C:\\SWD1\\*.INI", "C:\\SWD2\\*.INI"};
  std::vector<std::string> args{"C:\\X.ZIP"};
  args.insert(args.end(), patterns.begin(), patterns.end());
  testkit::Outcome packed = spawn(program("PKZIP.EXE"), args, drive_);
  ASSERT_EQ(packed.status, 0) << packed.out;
  EXPECT_EQ(entries(drive_ / "X.ZIP"),
            (std::map<std::string, std::string>{{"A.INI", "a1"}, {"B.INI", "b2"}, {"C.INI", "c2"}}));

  fs::permissions(drive_ / "SWD2" / "C.INI", fs::perms::none);
  args[0] = "C:\\Y.ZIP";
  testkit::Outcome refused = spawn_unprivileged(program("PKZIP.EXE"), args, drive_);
  EXPECT_EQ(refused.status, 1) << refused.out;
  EXPECT_NE(refused.out.find("cannot read C:\\SWD2\\C.INI: "), std::string::npos) << refused.out;
  EXPECT_FALSE(fs::exists(drive_ / "Y.ZIP"));
}

TEST_F(ArchiverTest, UnpacksInfoZipArchiveOverExistingFiles) {
  const fs::path src = top_.root() / "src";
  fs::create_directories(src);
  write_text(src / "SYSTEM.INI", std::string(5000, 's'));
  write_text(src / "EMPTY.TXT", "");
  ASSERT_EQ(spawn("zip", {"-q", (drive_ / "IZ.ZIP").string(), "SYSTEM.INI", "EMPTY.TXT"}, src).status, 0);
  write_text(drive_ / "SWD1" / "system.ini", "stale");

  testkit::Outcome r = spawn(program("PKUNZIP.EXE"), {"-o", "C:\\IZ.ZIP"}, drive_ / "SWD1");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("SYSTEM.INI"), std::string::npos) << r.out;
  EXPECT_EQ(names_in(drive_ / "SWD1"), (std::set<std::string>{"system.ini", "EMPTY.TXT"}));
  EXPECT_EQ(read_text(drive_ / "SWD1" / "system.ini"), std::string(5000, 's'));
}

// Files come out of our archive with the mode and the modification time, to the
// second, that they went in with, unpacked in another time zone than they were
// packed in, a read-only one over a read-only file; zipinfo lists the modes.
TEST_F(ArchiverTest, ModesAndTimesComeOutAsTheyWentIn) {
  const fs::path dir = drive_ / "SWD1", out = drive_ / "OUT";
  fs::create_directories(out);
  for (const Kept& file : kKept) write_kept(dir, file);
  write_text(out / "A.INI", "stale");
  write_text(out / "C.INI", "stale");
  fs::permissions(out / "C.INI", fs::perms::owner_read);

  testkit::Outcome r = spawn("env", {"TZ=UTC0", program("PKZIP.EXE"), "C:\\SWD1\\SWD1.ZIP", "C:\\SWD1\\*.INI"}, drive_);
  ASSERT_EQ(r.status, 0) << r.out;
  testkit::Outcome listed = spawn("zipinfo", {(dir / "SWD1.ZIP").string()}, drive_);
  ASSERT_EQ(listed.status, 0) << listed.out;
  for (const Kept& file : kKept) {
    const std::size_t end = listed.out.find(" " + file.name + "\n");
    ASSERT_NE(end, std::string::npos) << listed.out;
    const std::size_t start = listed.out.rfind('\n', end) + 1;
    const std::string line = listed.out.substr(start, end - start);
    EXPECT_EQ(line.substr(0, 10), file.listed) << line;
    EXPECT_NE(line.find(" unx "), std::string::npos) << line;
  }

  r = spawn_unprivileged("env", {"TZ=JST-9", program("PKUNZIP.EXE"), "-o", "C:\\SWD1\\SWD1.ZIP"}, out);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(names_in(out), (std::set<std::string>{"A.INI", "B.INI", "C.INI"}));
  for (const Kept& file : kKept) {
    EXPECT_EQ(read_text(out / file.name), "content of " + file.name);
    EXPECT_EQ(mode_and_time(out / file.name), mode_and_time(file.mode, file.mtime)) << file.name;
  }
}

// Packing over an archive replaces the entries' modes and times and leaves each
// entry exactly one extended timestamp field, local and central.
// What libzip tells of each entry but its place in the archive: its stored
// name, method, CRC, sizes, time, attributes, extra fields (local and central)
// and comment.
std::map<std::string, std::string> entry_records(const fs::path& archive) {
  std::map<std::string, std::string> records;
  zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, nullptr);
  if (za == nullptr) return records;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    zip_stat_index(za, index, 0, &st);
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(za, index, 0, &opsys, &attributes);
    std::ostringstream record;
    record << st.comp_method << ' ' << st.crc << ' ' << st.size << ' ' << st.comp_size << ' ' << st.mtime << ' '
           << int{opsys} << ' ' << attributes;
    for (const zip_flags_t where : {ZIP_FL_LOCAL, ZIP_FL_CENTRAL}) {
      for (zip_int16_t f = 0; f < zip_file_extra_fields_count(za, index, where); ++f) {
        zip_uint16_t id = 0, length = 0;
        const zip_uint8_t* data = zip_file_extra_field_get(za, index, static_cast<zip_uint16_t>(f), &id, &length, where);
        record << " [" << id << ':' << std::string(reinterpret_cast<const char*>(data), length) << ']';
      }
    }
    zip_uint32_t length = 0;
    const char* comment = zip_file_get_comment(za, index, &length, ZIP_FL_ENC_RAW);
    record << " \"" << std::string(comment != nullptr ? comment : "", length) << '"';
    records[zip_get_name(za, index, ZIP_FL_ENC_RAW)] = record.str();
  }
  zip_discard(za);
  return records;
}

// An update copies the entries it keeps as they are stored, whatever wrote
// them: here Info-ZIP's, deflated and stored, with its extra fields, a comment
// and a name in UTF-8, and the archive's comment; one it cannot keep (an
// encrypted entry) fails the update and leaves the archive as it was.
TEST_F(ArchiverTest, AnUpdateKeepsTheOtherEntriesAsTheyAreStored) {
  const fs::path dir = drive_ / "SWD1";
  write_kept(dir, kKept[0]);
  write_text(dir / "STORED.BIN", noise(3000));
  write_text(dir / "CAFÉ.TXT", "café");
  ASSERT_EQ(spawn("zip", {"-q", "-n", ".BIN", "KEPT.ZIP", "A.INI", "STORED.BIN", "CAFÉ.TXT"}, dir).status, 0);
  testkit::Outcome commented = testkit::run({.program = "zip", .args = {"-q", "-z", "-c", "KEPT.ZIP", "A.INI"},
                                             .cwd = dir, .input = "about A\nthe archive\n", .merge_err = true});
  ASSERT_EQ(commented.status, 0) << commented.out;
  const std::map<std::string, std::string> before = entry_records(dir / "KEPT.ZIP");
  ASSERT_EQ(before.size(), 3u);
  write_text(dir / "NEW.INI", "new");

  testkit::Outcome r = spawn(program("PKZIP.EXE"), {"C:\\SWD1\\KEPT.ZIP", "C:\\SWD1\\NEW.INI"}, drive_);
  ASSERT_EQ(r.status, 0) << r.out;
  std::map<std::string, std::string> after = entry_records(dir / "KEPT.ZIP");
  EXPECT_EQ(after.erase("NEW.INI"), 1u);
  EXPECT_EQ(after, before);
  EXPECT_EQ(spawn("unzip", {"-tq", "KEPT.ZIP"}, dir).status, 0);
  EXPECT_NE(spawn("unzip", {"-z", "KEPT.ZIP"}, dir).out.find("the archive"), std::string::npos);
  EXPECT_EQ(spawn("unzip", {"-p", "KEPT.ZIP", "CAFÉ.TXT"}, dir).out, "café");

  ASSERT_EQ(spawn("zip", {"-q", "-P", "secret", "LOCKED.ZIP", "A.INI"}, dir).status, 0);
  const std::string locked = read_text(dir / "LOCKED.ZIP");
  testkit::Outcome refused = spawn(program("PKZIP.EXE"), {"C:\\SWD1\\LOCKED.ZIP", "C:\\SWD1\\NEW.INI"}, drive_);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("cannot keep A.INI: it is encrypted"), std::string::npos) << refused.out;
  EXPECT_EQ(read_text(dir / "LOCKED.ZIP"), locked);
}

TEST_F(ArchiverTest, RepackingRecordsTheNewModeAndTimeOnce) {
  const fs::path dir = drive_ / "SWD1";
  for (const Kept& file : kKept) write_kept(dir, file);
  ASSERT_EQ(spawn(program("PKZIP.EXE"), {"C:\\SWD1\\X.ZIP", "C:\\SWD1\\*.INI"}, drive_).status, 0);
  const Kept changed{"A.INI", 0640, "-rw-r-----", 1500000001};
  write_kept(dir, changed);
  testkit::Outcome r = spawn(program("PKZIP.EXE"), {"C:\\SWD1\\X.ZIP", "C:\\SWD1\\*.INI"}, drive_);
  ASSERT_EQ(r.status, 0) << r.out;

  zip_t* za = zip_open((dir / "X.ZIP").c_str(), ZIP_RDONLY, nullptr);
  ASSERT_NE(za, nullptr);
  ASSERT_EQ(zip_get_num_entries(za, 0), 3);
  for (zip_uint64_t i = 0; i < 3; ++i) {
    EXPECT_EQ(zip_file_extra_fields_count_by_id(za, i, 0x5455, ZIP_FL_CENTRAL), 1) << zip_get_name(za, i, 0);
    EXPECT_EQ(zip_file_extra_fields_count_by_id(za, i, 0x5455, ZIP_FL_LOCAL), 1) << zip_get_name(za, i, 0);
  }
  zip_discard(za);

  fs::create_directories(drive_ / "OUT");
  r = spawn(program("PKUNZIP.EXE"), {"-o", "C:\\SWD1\\X.ZIP"}, drive_ / "OUT");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(mode_and_time(drive_ / "OUT" / "A.INI"), mode_and_time(changed.mode, changed.mtime));
  EXPECT_EQ(mode_and_time(drive_ / "OUT" / "B.INI"), mode_and_time(kKept[1].mode, kKept[1].mtime));
}

// Archives of other tools unpack with the modes and times they record: Info-ZIP
// zip's with its extended timestamps, in another time zone; with -X (no extra
// fields) by the DOS time, to its two seconds, in the same zone; an entry made
// on MS-DOS gets the mode of any new file.
TEST_F(ArchiverTest, ArchivesOfOtherToolsUnpackWithTheModesAndTimesTheyRecord) {
  const fs::path src = top_.root() / "src";
  fs::create_directories(src);
  for (const Kept& file : kKept) write_kept(src, file);
  for (const std::string option : {"-q", "-X"}) {
    const fs::path out = drive_ / ("OUT" + option);
    fs::create_directories(out);
    const std::string zone = option == "-q" ? "TZ=JST-9" : "TZ=UTC0";
    const double slack = option == "-q" ? 0 : 1;
    const std::vector<std::string> zip{"TZ=UTC0", "zip", "-q", option, (drive_ / "IZ.ZIP").string(),
                                       "A.INI", "B.INI", "C.INI"};
    ASSERT_EQ(spawn("env", zip, src).status, 0) << option;
    testkit::Outcome r = spawn_unprivileged("env", {zone, program("PKUNZIP.EXE"), "-o", "C:\\IZ.ZIP"}, out);
    ASSERT_EQ(r.status, 0) << option << ": " << r.out;
    for (const Kept& file : kKept) {
      struct stat st{};
      ASSERT_EQ(stat((out / file.name).c_str(), &st), 0) << option << " " << file.name;
      EXPECT_EQ(st.st_mode & 07777, file.mode) << option << " " << file.name;
      EXPECT_NEAR(st.st_mtime, file.mtime, slack) << option << " " << file.name;
    }
    fs::remove(drive_ / "IZ.ZIP");
  }

  zip_t* za = zip_open((drive_ / "DOS.ZIP").c_str(), ZIP_CREATE, nullptr);
  ASSERT_NE(za, nullptr);
  ASSERT_EQ(zip_file_add(za, "DOS.TXT", zip_source_buffer(za, "dos", 3, 0), 0), 0);
  ASSERT_EQ(zip_file_set_external_attributes(za, 0, 0, ZIP_OPSYS_DOS, 0x01), 0);
  ASSERT_EQ(zip_close(za), 0);
  fs::create_directories(drive_ / "OUT");
  testkit::Outcome r = spawn(program("PKUNZIP.EXE"), {"-o", "C:\\DOS.ZIP"}, drive_ / "OUT");
  ASSERT_EQ(r.status, 0) << r.out;
  const mode_t mask = umask(0);
  umask(mask);
  struct stat st{};
  ASSERT_EQ(stat((drive_ / "OUT" / "DOS.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
}

TEST_F(ArchiverTest, RefusesEntriesThatAreNotBareNames) {
  const std::string outside = "/swd_archiver_abs_" + std::to_string(getpid());
  const fs::path archive = drive_ / "EVIL.ZIP";
  zip_t* za = zip_open(archive.c_str(), ZIP_CREATE, nullptr);
  ASSERT_NE(za, nullptr);
  const std::string too_long = std::string(300, 'L') + ".TXT";  // more than the host folder takes
  for (const std::string& name :
       std::vector<std::string>{"../evil", outside, "SUB/x", "..\\evil", "D:EVIL", "..", too_long, "GOOD.TXT"}) {
    zip_source_t* src = zip_source_buffer(za, "bad", 3, 0);
    ASSERT_GE(zip_file_add(za, name.c_str(), src, 0), 0) << name;
  }
  ASSERT_EQ(zip_close(za), 0);

  testkit::Outcome r = spawn(program("PKUNZIP.EXE"), {"-o", "C:\\EVIL.ZIP"}, drive_ / "SWD1");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("../evil: refused"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(too_long + ": refused: longer than the 255 bytes"), std::string::npos) << r.out;
  EXPECT_EQ(names_in(drive_ / "SWD1"), (std::set<std::string>{"GOOD.TXT"}));
  EXPECT_EQ(names_in(drive_), (std::set<std::string>{"SWD1", "EVIL.ZIP"}));
  EXPECT_EQ(names_in(top_.root()), (std::set<std::string>{"c"}));
  EXPECT_FALSE(fs::exists(outside));
}

TEST_F(ArchiverTest, EntryWithBadCrcNeverReplacesTheFile) {
  const fs::path src = top_.root() / "src";
  fs::create_directories(src);
  const std::string content = "the saved configuration data";
  write_text(src / "A.TXT", content);
  ASSERT_EQ(spawn("zip", {"-q", "-0", (drive_ / "BAD.ZIP").string(), "A.TXT"}, src).status, 0);
  std::string bytes = read_text(drive_ / "BAD.ZIP");
  std::size_t at = bytes.find(content);
  ASSERT_NE(at, std::string::npos);
  bytes[at] ^= 1;
  write_text(drive_ / "BAD.ZIP", bytes);
  // Over a file of that name, and where there is none: nothing comes of the
  // entry, neither its data nor a file of any name.
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "over a file" : "no file before");
    fs::remove_all(drive_ / "SWD1");
    fs::create_directories(drive_ / "SWD1");
    if (existing) write_text(drive_ / "SWD1" / "A.TXT", "good");
    testkit::Outcome r = spawn(program("PKUNZIP.EXE"), {"-o", "C:\\BAD.ZIP"}, drive_ / "SWD1");
    EXPECT_NE(r.status, 0) << r.out;
    if (existing) {
      EXPECT_EQ(read_text(drive_ / "SWD1" / "A.TXT"), "good");
      EXPECT_EQ(names_in(drive_ / "SWD1"), (std::set<std::string>{"A.TXT"}));
    } else {
      EXPECT_EQ(names_in(drive_ / "SWD1"), (std::set<std::string>{}));
    }
  }
}

// An archive that cannot be written leaves nothing behind and fails.
TEST_F(ArchiverTest, UnwritableArchiveLeavesNoPartialArchive) {
  write_text(drive_ / "SWD1" / "A.INI", "a");
  fs::create_directories(drive_ / "DIR.ZIP");
  for (const std::string archive : {"C:\\MISSING\\X.ZIP", "C:\\DIR.ZIP", "Q:\\X.ZIP"}) {
    testkit::Outcome r = spawn(program("PKZIP.EXE"), {archive, "C:\\SWD1\\*.*"}, drive_);
    EXPECT_NE(r.status, 0) << archive << ": " << r.out;
    EXPECT_EQ(names_in(drive_), (std::set<std::string>{"SWD1", "DIR.ZIP"})) << archive;
    EXPECT_TRUE(fs::is_empty(drive_ / "DIR.ZIP")) << archive;
  }
}

TEST_F(ArchiverTest, ArchiveInReadOnlyFolderStaysAsItWas) {
  const fs::path dir = drive_ / "SWD1";
  write_text(dir / "A.INI", "a");
  ASSERT_EQ(spawn(program("PKZIP.EXE"), {"C:\\SWD1\\X.ZIP", "C:\\SWD1\\A.INI"}, drive_).status, 0);
  const std::string before = read_text(dir / "X.ZIP");
  write_text(dir / "B.INI", "b");
  fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);

  testkit::Outcome r = spawn_unprivileged(program("PKZIP.EXE"), {"C:\\SWD1\\X.ZIP", "C:\\SWD1\\*.INI"}, drive_);
  EXPECT_NE(r.status, 0) << r.out;
  EXPECT_EQ(read_text(dir / "X.ZIP"), before);
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"A.INI", "B.INI", "X.ZIP"}));
}

TEST_F(ArchiverTest, BadArgumentsPrintUsage) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
      {"PKZIP.EXE", {}},
      {"PKZIP.EXE", {"C:\\X.ZIP"}},
      {"PKUNZIP.EXE", {"C:\\X.ZIP"}},
      {"PKUNZIP.EXE", {"-x", "C:\\X.ZIP"}},
      {"PKUNZIP.EXE", {"-o", "C:\\X.ZIP", "extra"}},
  };
  for (const auto& [name, args] : cases) {
    testkit::Outcome r = spawn(program(name), args, drive_);
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_NE(r.out.find("usage: " + name), std::string::npos) << r.out;
  }
}

TEST_F(ArchiverTest, NothingToPackIsAFailureWithoutArchive) {
  testkit::Outcome r = spawn(program("PKZIP.EXE"), {"C:\\SWD1\\SWD1.ZIP", "C:\\SWD1\\*.*"}, drive_);
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(fs::is_empty(drive_ / "SWD1"));
}

// A cut-off copy of a real archive, flipped bytes in its deflated data, a missing
// or unreadable archive: each fails and leaves the current directory as it was.
TEST_F(ArchiverTest, DamagedOrUnreadableArchivesFailAndReplaceNothing) {
  const fs::path dir = drive_ / "SWD1";
  make_zip(drive_ / "GOOD.ZIP", {{"A.TXT", noise(20000)}, {"B.TXT", std::string(30000, 'b')}});
  const std::string good = read_text(drive_ / "GOOD.ZIP");
  write_text(drive_ / "CUT.ZIP", good.substr(0, good.size() / 2));
  write_text(drive_ / "SHORT.ZIP", good.substr(0, good.size() - 1));
  std::string flipped = good;
  for (std::size_t at : {std::size_t{100}, std::size_t{10000}, good.size() / 2 + 200}) flipped[at] ^= 0x5a;
  write_text(drive_ / "FLIP.ZIP", flipped);
  write_text(drive_ / "LOCKED.ZIP", good);
  fs::permissions(drive_ / "LOCKED.ZIP", fs::perms::none);
  write_text(dir / "A.TXT", "good a");
  write_text(dir / "B.TXT", "good b");

  for (const std::string archive : {"CUT.ZIP", "SHORT.ZIP", "FLIP.ZIP", "MISSING.ZIP", "SWD1", "LOCKED.ZIP"}) {
    testkit::Outcome r = spawn_unprivileged(program("PKUNZIP.EXE"), {"-o", "C:\\" + archive}, dir);
    EXPECT_EQ(r.status, 1) << archive << ": " << r.out;
    EXPECT_NE(r.out.find("PKUNZIP: "), std::string::npos) << archive << ": " << r.out;
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"A.TXT", "B.TXT"})) << archive;
    EXPECT_EQ(read_text(dir / "A.TXT"), "good a") << archive;
  }
}

// An entry that cannot be written fails the run and keeps what was there; the
// other entries are still written.
TEST_F(ArchiverTest, EntryThatCannotBeWrittenFailsAndKeepsTheOldFile) {
  make_zip(drive_ / "X.ZIP", {{"A.TXT", "new a"}, {"SUB", "a file"}, {"C.TXT", "new c"}});
  fs::create_directories(drive_ / "OUT" / "SUB" / "KEPT");
  testkit::Outcome r = spawn(program("PKUNZIP.EXE"), {"-o", "C:\\X.ZIP"}, drive_ / "OUT");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("PKUNZIP: SUB: "), std::string::npos) << r.out;
  EXPECT_EQ(names_in(drive_ / "OUT"), (std::set<std::string>{"A.TXT", "SUB", "C.TXT"}));
  EXPECT_TRUE(fs::is_directory(drive_ / "OUT" / "SUB" / "KEPT"));

  const fs::path locked = drive_ / "LOCKED";
  fs::create_directories(locked);
  write_text(locked / "A.TXT", "old a");
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  r = spawn_unprivileged(program("PKUNZIP.EXE"), {"-o", "C:\\X.ZIP"}, locked);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(names_in(locked), (std::set<std::string>{"A.TXT"}));
  EXPECT_EQ(read_text(locked / "A.TXT"), "old a");
}

// Entries named like temporary files of any form are written like any other.
TEST_F(ArchiverTest, EntriesNamedLikeTemporaryFilesAreWrittenWhole) {
  const std::vector<std::pair<std::string, std::string>> files{
      {"~PKUNZIP.0", "zero"}, {"~PKUNZIP.1", "one"}, {".PKUNZIP-000000", "hidden"}, {"SWD1.ZIP.abc123", "x"}};
  make_zip(drive_ / "X.ZIP", files);
  testkit::Outcome r = spawn(program("PKUNZIP.EXE"), {"-o", "C:\\X.ZIP"}, drive_ / "SWD1");
  EXPECT_EQ(r.status, 0) << r.out;
  std::set<std::string> expected;
  for (const auto& [name, content] : files) {
    expected.insert(name);
    EXPECT_EQ(read_text(drive_ / "SWD1" / name), content) << name;
  }
  EXPECT_EQ(names_in(drive_ / "SWD1"), expected);
}

// Names with control characters, names with a wildcard, names that code page 850
// cannot hold and names of the archive itself are refused with a message that
// shows them escaped; no output line holds a raw control character.
TEST_F(ArchiverTest, RefusesNamesNoDosFileHasAndTheArchiveItself) {
  const fs::path dir = drive_ / "SWD1";
  // 日本.TXT and 中国.TXT would both come to ??.TXT; CAFÉ.TXT has a DOS name.
  make_zip(dir / "SWD1.ZIP", {{"A\nB", "nl"}, {"TAB\tX", "tab"}, {"DEL\x7f", "del"}, {"\x01SMILE", "smile"},
                              {"A*B", "star"}, {"Q?.INI", "question"},
                              {"SWD1.ZIP", "not an archive"}, {"swd1.zip", "nor this"}, {"GOOD.TXT", "good"},
                              {"\xE6\x97\xA5\xE6\x9C\xAC.TXT", "japan"}, {"\xE4\xB8\xAD\xE5\x9B\xBD.TXT", "china"},
                              {"CAF\xC3\x89.TXT", "cafe"}});
  const std::string archive = read_text(dir / "SWD1.ZIP");

  testkit::Outcome r = spawn(program("PKUNZIP.EXE"), {"-o", "C:\\SWD1\\SWD1.ZIP"}, dir);
  EXPECT_EQ(r.status, 1) << r.out;
  for (const std::string shown : {"A\\x0aB", "TAB\\x09X", "DEL\\x7f", "\\x01SMILE", "SWD1.ZIP", "swd1.zip",
                                  "\xE6\x97\xA5\xE6\x9C\xAC.TXT", "\xE4\xB8\xAD\xE5\x9B\xBD.TXT"}) {
    EXPECT_NE(r.out.find("PKUNZIP: " + shown + ": refused"), std::string::npos) << shown << "\n" << r.out;
  }
  for (const std::string wild : {"A*B", "Q?.INI"}) {
    EXPECT_NE(r.out.find("PKUNZIP: " + wild + ": refused: holds a wildcard (* or ?)"), std::string::npos)
        << wild << "\n" << r.out;
  }
  EXPECT_EQ(r.out.find_first_of(std::string("\x01\t\x7f\r", 4)), std::string::npos) << r.out;
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"SWD1.ZIP", "GOOD.TXT", "CAF\xC3\x89.TXT"}));
  EXPECT_EQ(read_text(dir / "SWD1.ZIP"), archive);

  // PKZIP never makes an entry that PKUNZIP would refuse.
  const std::vector<std::pair<std::string, std::string>> refused_files{
      {"LINE\nBREAK.INI", "LINE\\x0aBREAK.INI: holds control characters"},
      {"WILD*.INI", "WILD*.INI: holds a wildcard (* or ?)"},
      {"Q?.INI", "Q?.INI: holds a wildcard (* or ?)"}};
  for (const auto& [name, refusal] : refused_files) {
    write_text(dir / name, "x");
    r = spawn(program("PKZIP.EXE"), {"C:\\SWD1\\SWD1.ZIP", "C:\\SWD1\\*.*"}, drive_);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("cannot add " + refusal), std::string::npos) << r.out;
    EXPECT_EQ(read_text(dir / "SWD1.ZIP"), archive);
    fs::remove(dir / name);
  }
}

// An archive path with a wildcard names no DOS file: both programs refuse it,
// naming it, and neither makes nor opens a host file of that literal name.
TEST_F(ArchiverTest, RefusesAnArchivePathWithAWildcard) {
  const fs::path dir = drive_ / "SWD1";
  write_text(dir / "A.INI", "a");
  // Host files of the literal names, which a DOS path never reaches.
  make_zip(dir / "*.ZIP", {{"B.INI", "b"}});
  make_zip(dir / "X?.ZIP", {{"B.INI", "b"}});
  fs::create_directories(drive_ / "OUT");
  const std::set<std::string> before = names_in(dir);
  const struct {
    std::string program;
    std::vector<std::string> args;
  } cases[] = {
      {"PKZIP.EXE", {"C:\\SWD1\\*.ZIP", "C:\\SWD1\\A.INI"}},
      {"PKZIP.EXE", {"C:\\SWD1\\X?.ZIP", "C:\\SWD1\\A.INI"}},
      {"PKZIP.EXE", {"C:\\SWD1\\NEW?.ZIP", "C:\\SWD1\\A.INI"}},
      {"PKZIP.EXE", {"C:\\SW*\\X.ZIP", "C:\\SWD1\\A.INI"}},
      {"PKUNZIP.EXE", {"-o", "C:\\SWD1\\*.ZIP"}},
      {"PKUNZIP.EXE", {"-o", "C:\\SWD1\\X?.ZIP"}},
  };
  for (const auto& c : cases) {
    const std::string& archive = c.args[c.program == "PKZIP.EXE" ? 0 : 1];
    SCOPED_TRACE(c.program + " " + archive);
    testkit::Outcome r = spawn(program(c.program), c.args, drive_ / "OUT");
    EXPECT_EQ(r.status, 1) << r.out;
    const std::string prefix = c.program.substr(0, c.program.find('.'));
    EXPECT_NE(r.out.find(prefix + ": " + archive + ": refused: a wildcard (* or ?) names no archive"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("adding:"), std::string::npos) << r.out;
    EXPECT_EQ(names_in(dir), before);
    EXPECT_EQ(entries(dir / "*.ZIP"), (std::map<std::string, std::string>{{"B.INI", "b"}}));
    EXPECT_TRUE(fs::is_empty(drive_ / "OUT"));
  }
}

// An argument with no code page 850 form would become "?", a wildcard: it is
// refused, naming its position, before anything is read or written.
TEST_F(ArchiverTest, RefusesAnArgumentWithoutADosForm) {
  const fs::path dir = drive_ / "SWD1";
  write_text(dir / "AB.INI", "unrelated");
  fs::create_directories(drive_ / "OUT");
  const struct {
    std::string program;
    std::vector<std::string> args;
    const char* report;
  } cases[] = {
      {"PKZIP.EXE", {"C:\\SWD1\\X.ZIP", "C:\\SWD1\\\u65E5\u672C.INI"}, "PKZIP: argument 2 holds a character"},
      {"PKZIP.EXE", {"C:\\SWD1\\\xFF.ZIP", "C:\\SWD1\\AB.INI"}, "PKZIP: argument 1 holds a character"},
      {"PKUNZIP.EXE", {"-o", "C:\\SWD1\\\u20AC.ZIP"}, "PKUNZIP: argument 2 holds a character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    testkit::Outcome r = spawn(program(c.program), c.args, drive_ / "OUT");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(c.report), std::string::npos) << r.out;
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"AB.INI"}));
    EXPECT_TRUE(fs::is_empty(drive_ / "OUT"));
  }
}

// An archive whose central directory declares more than the limit in all is
// refused before anything is written (the declared sizes here are false: the
// entries themselves are small).
TEST_F(ArchiverTest, RefusesAnArchiveDeclaringMoreThanTheLimit) {
  make_zip(drive_ / "BOMB.ZIP", {{"A.TXT", "a"}, {"B.TXT", "b"}});
  std::string bytes = read_text(drive_ / "BOMB.ZIP");
  declare_size(bytes, "PK\x01\x02", 24, 0xF0000000u);
  write_text(drive_ / "BOMB.ZIP", bytes);
  testkit::Outcome r = spawn(program("PKUNZIP.EXE"), {"-o", "C:\\BOMB.ZIP"}, drive_ / "SWD1");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("more than the limit of 4294967296 bytes"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::is_empty(drive_ / "SWD1"));
}

// PKZIP.EXE makes no archive that PKUNZIP.EXE would refuse for the limit: files
// over it alone or together, or beside the entries an update keeps, fail the
// pack and leave the old archive (or none). The large files are sparse, and
// each is refused before it is read.
TEST_F(ArchiverTest, PacksNothingThatWouldUnpackToMoreThanTheLimit) {
  constexpr std::uint64_t kLimit = std::uint64_t{4} << 30;
  const auto sparse = [&](const std::string& name, std::uint64_t size) {
    write_text(drive_ / "SWD1" / name, "");
    fs::resize_file(drive_ / "SWD1" / name, size);
  };
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::uint64_t>> files;
    std::uint32_t kept_size;  // declared by the archive's entry A.TXT; 0 for no archive
  } cases[] = {
      {"one file over the limit", {{"HUGE.DAT", kLimit + 1}}, 0},
      {"two files over it together", {{"A.DAT", 10}, {"B.DAT", kLimit - 9}}, 0},
      {"a file beside a kept entry", {{"B.DAT", std::uint64_t{1} << 29}}, 0xF0000000u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(drive_ / "SWD1");
    fs::create_directories(drive_ / "SWD1");
    std::vector<std::string> args{"C:\\SWD1\\X.ZIP"};
    for (const auto& [name, size] : c.files) {
      sparse(name, size);
      args.push_back("C:\\SWD1\\" + name);
    }
    std::string before;
    if (c.kept_size != 0) {
      make_zip(drive_ / "SWD1" / "X.ZIP", {{"A.TXT", "a"}});
      before = read_text(drive_ / "SWD1" / "X.ZIP");
      declare_size(before, "PK\x01\x02", 24, c.kept_size);
      declare_size(before, "PK\x03\x04", 22, c.kept_size);
      write_text(drive_ / "SWD1" / "X.ZIP", before);
    }
    testkit::Outcome r = spawn(program("PKZIP.EXE"), args, drive_);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("refused: the files would unpack to more than the limit of 4294967296 bytes"),
              std::string::npos)
        << r.out;
    if (c.kept_size == 0) {
      EXPECT_FALSE(fs::exists(drive_ / "SWD1" / "X.ZIP"));
    } else {
      EXPECT_EQ(read_text(drive_ / "SWD1" / "X.ZIP"), before);
    }
    EXPECT_EQ(names_in(drive_ / "SWD1").size(), c.files.size() + (c.kept_size != 0 ? 1 : 0));
  }
}

// An entry that inflates beyond the size its headers declare is stopped at once
// (the run may write no file larger than 1 MB here, while the entry inflates to
// 8), and one that ends short of it is refused; the old file stays either way.
TEST_F(ArchiverTest, RefusesAnEntryThatInflatesToOtherThanItsDeclaredSize) {
  const struct {
    const char* what;
    std::size_t data;
    std::uint32_t declared;
    const char* said;
  } cases[] = {
      {"longer", 8 << 20, 1000, "A.TXT: refused: inflates to more than the 1000 bytes it declares"},
      {"shorter", 100, 1000000, "A.TXT: refused: inflates to 100 bytes where it declares 1000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    make_zip(drive_ / "LIE.ZIP", {{"A.TXT", std::string(c.data, 'a')}});
    std::string bytes = read_text(drive_ / "LIE.ZIP");
    declare_size(bytes, "PK\x01\x02", 24, c.declared);
    declare_size(bytes, "PK\x03\x04", 22, c.declared);
    write_text(drive_ / "LIE.ZIP", bytes);
    write_text(drive_ / "SWD1" / "A.TXT", "old");
    testkit::Outcome r = spawn(program("PKUNZIP.EXE"), {"-o", "C:\\LIE.ZIP"}, drive_ / "SWD1", 1 << 20);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    EXPECT_EQ(names_in(drive_ / "SWD1"), (std::set<std::string>{"A.TXT"}));
    EXPECT_EQ(read_text(drive_ / "SWD1" / "A.TXT"), "old");
  }
}

// Entries that need more room than the destination's disk has are refused before
// any is written, the small first one too. The disk is a 64 KB tmpfs mounted in
// a mount namespace of the run's own.
// On a disk of 64 KB (16 blocks of 4 KB, or fewer but larger): one large file,
// or 40 small ones that fit by their bytes but not by the blocks each takes,
// are refused before anything is written, as are 40 small ones on a larger disk
// with room for 20 files; 3 small ones are unpacked.
TEST_F(ArchiverTest, RefusesAnArchiveLargerThanTheFreeSpace) {
  std::vector<std::pair<std::string, std::string>> small, many;
  for (int i = 0; i < 3; ++i) small.emplace_back("S" + std::to_string(i) + ".TXT", std::string(100, 's'));
  for (int i = 0; i < 40; ++i) many.emplace_back("M" + std::to_string(i) + ".TXT", std::string(100, 'm'));
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    const char* disk;
    bool fits;
  } cases[] = {{"one large file", {{"SMALL.TXT", "small"}, {"LARGE.TXT", std::string(1 << 20, 'x')}}, "size=64k",
                false},
               {"many small files", many, "size=64k", false},
               {"more files than the disk has room for", many, "size=1m,nr_inodes=20", false},
               {"a few small files", small, "size=64k", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    make_zip(drive_ / "BIG.ZIP", c.files);
    fs::create_directories(drive_ / "TINY");
    const std::string script = "mount -t tmpfs -o " + std::string(c.disk) +
                               " tmpfs TINY && cd TINY && \"$0\" -o 'C:\\BIG.ZIP'; echo \"status=$?\"; ls -A";
    testkit::Outcome r = spawn("unshare", {"-rm", "sh", "-c", script, program("PKUNZIP.EXE")}, drive_);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string status = c.fits ? "status=0\n" : "status=1\n";
    ASSERT_NE(r.out.find(status), std::string::npos) << r.out;
    const std::string listed = r.out.substr(r.out.find(status) + status.size());
    if (c.fits) {
      EXPECT_EQ(listed, "S0.TXT\nS1.TXT\nS2.TXT\n");
    } else {
      EXPECT_NE(r.out.find("the disk has"), std::string::npos) << r.out;
      EXPECT_EQ(listed, "") << "files written:\n" << r.out;
    }
  }
}

// A PKZIP killed while it writes leaves its temporary archive behind; the next
// pack removes it and never packs it. Temporaries that a living run holds, and
// names that only resemble the form, stay.
TEST_F(ArchiverTest, TemporaryArchiveOfAKilledRunIsRemovedAndNeverPacked) {
  const fs::path dir = drive_ / "SWD1";
  write_text(dir / "A.INI", "a");
  write_text(dir / "BIG.DAT", noise(24 << 20));
  const std::string pkzip = program("PKZIP.EXE");
  testkit::Child killed = testkit::Child::start({.program = pkzip, .args = {"C:\\SWD1\\SWD1.ZIP", "C:\\SWD1\\*.*"}});
  std::set<std::string> left;
  for (int i = 0; i < 10000 && left.empty(); ++i) {
    for (const std::string& name : names_in(dir))
      if (name.rfind(".SWD1.ZIP.PKZIP-", 0) == 0) left.insert(name);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  killed.kill(SIGKILL);
  killed.wait();
  ASSERT_EQ(left.size(), 1u) << "the killed run's temporary archive";
  ASSERT_FALSE(fs::exists(dir / "SWD1.ZIP"));
  fs::remove(dir / "BIG.DAT");
  const std::vector<std::string> kept{".SWD1.ZIP.PKZIP-LIVE00", ".SWD1.ZIP.PKZIP-abc123", ".SWD1.ZIP.PKZIP-ABC12",
                                      "SWD1.ZIP.PKZIP-ABC123"};
  for (const std::string& name : kept) write_text(dir / name, "kept");
  const int live = open((dir / kept[0]).c_str(), O_RDONLY);
  ASSERT_EQ(flock(live, LOCK_EX), 0);

  testkit::Outcome r = spawn(pkzip, {"C:\\SWD1\\SWD1.ZIP", "C:\\SWD1\\*.*"}, drive_);
  close(live);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(entries(dir / "SWD1.ZIP"),
            (std::map<std::string, std::string>{{"A.INI", "a"}, {"SWD1.ZIP.PKZIP-ABC123", "kept"}}));
  std::set<std::string> expected{"A.INI", "SWD1.ZIP"};
  expected.insert(kept.begin(), kept.end());
  EXPECT_EQ(names_in(dir), expected);
}

}  // namespace
