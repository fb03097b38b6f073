// Runs the real PKZIP.EXE and PKUNZIP.EXE as child processes on a temporary drive
// C: and checks their archives against Info-ZIP zip and unzip.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string output;  // standard output and standard error together
};

// Runs a program (a path, or a name looked up on PATH) in `cwd` and waits for it.
Outcome spawn(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {-1, "pipe failed"};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], 1);
    dup2(pipe_fds[1], 2);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (chdir(cwd.c_str()) == 0) execvp(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  std::string output;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) output.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string program(const std::string& name) {
  return (fs::read_symlink("/proc/self/exe").parent_path() / name).string();
}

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

class ArchiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/swd_archiver_XXXXXX";
    top_ = mkdtemp(pattern);
    drive_ = top_ / "c";
    fs::create_directories(drive_ / "SWD1");
    setenv("SWD_DRIVE_C", drive_.c_str(), 1);
  }
  void TearDown() override {
    fs::permissions(top_, fs::perms::owner_all, fs::perm_options::add);
    for (const auto& e : fs::recursive_directory_iterator(top_)) {
      if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
    }
    fs::remove_all(top_);
  }

  fs::path top_, drive_;
};

TEST_F(ArchiverTest, PackedArchiveIsCleanForInfoZipAndUnpacksToTheSameFiles) {
  const fs::path dir = drive_ / "SWD1";
  const std::string binary("PMCC\0\x01\xff\x80 data", 14);
  write_text(dir / "WIN.INI", "[windows]\r\nload=\r\n");
  write_text(dir / "MAIN.GRP", binary);
  write_text(dir / "CAFÉ.TXT", "accent");

  Outcome packed = spawn(program("PKZIP.EXE"), {"C:\\SWD1\\SWD1.ZIP", "C:\\SWD1\\*.*"}, drive_);
  ASSERT_EQ(packed.status, 0) << packed.output;
  EXPECT_NE(packed.output.find("  adding: WIN.INI\n"), std::string::npos) << packed.output;

  Outcome tested = spawn("unzip", {"-t", (dir / "SWD1.ZIP").string()}, drive_);
  EXPECT_EQ(tested.status, 0) << tested.output;
  const std::map<std::string, std::string> expected{
      {"WIN.INI", "[windows]\r\nload=\r\n"}, {"MAIN.GRP", binary}, {"CAFÉ.TXT", "accent"}};
  EXPECT_EQ(entries(dir / "SWD1.ZIP"), expected);

  fs::create_directories(drive_ / "OUT");
  Outcome unpacked = spawn(program("PKUNZIP.EXE"), {"-o", "C:\\SWD1\\SWD1.ZIP"}, drive_ / "OUT");
  ASSERT_EQ(unpacked.status, 0) << unpacked.output;
  EXPECT_EQ(names_in(drive_ / "OUT"), (std::set<std::string>{"WIN.INI", "MAIN.GRP", "CAFÉ.TXT"}));
  EXPECT_EQ(read_text(drive_ / "OUT" / "MAIN.GRP"), binary);
}

TEST_F(ArchiverTest, RepackingReplacesTheEntryOfTheSameNameAndKeepsTheOthers) {
  const fs::path dir = drive_ / "SWD1";
  write_text(dir / "A.INI", "old");
  write_text(dir / "B.INI", "b");
  ASSERT_EQ(spawn(program("PKZIP.EXE"), {"C:\\SWD1\\X.ZIP", "C:\\SWD1\\*.INI"}, drive_).status, 0);
  fs::remove(dir / "A.INI");
  write_text(dir / "a.ini", "new");

  Outcome again = spawn(program("PKZIP.EXE"), {"c:\\swd1\\x.zip", "C:\\SWD1\\A.INI"}, drive_);
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(entries(dir / "X.ZIP"),
            (std::map<std::string, std::string>{{"a.ini", "new"}, {"B.INI", "b"}}));
}

TEST_F(ArchiverTest, UnpacksInfoZipArchiveOverExistingFiles) {
  const fs::path src = top_ / "src";
  fs::create_directories(src);
  write_text(src / "SYSTEM.INI", std::string(5000, 's'));
  write_text(src / "EMPTY.TXT", "");
  ASSERT_EQ(spawn("zip", {"-q", (drive_ / "IZ.ZIP").string(), "SYSTEM.INI", "EMPTY.TXT"}, src).status, 0);
  write_text(drive_ / "SWD1" / "system.ini", "stale");

  Outcome r = spawn(program("PKUNZIP.EXE"), {"-o", "C:\\IZ.ZIP"}, drive_ / "SWD1");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("SYSTEM.INI"), std::string::npos) << r.output;
  EXPECT_EQ(names_in(drive_ / "SWD1"), (std::set<std::string>{"system.ini", "EMPTY.TXT"}));
  EXPECT_EQ(read_text(drive_ / "SWD1" / "system.ini"), std::string(5000, 's'));
}

TEST_F(ArchiverTest, RefusesEntriesThatAreNotBareNames) {
  const std::string outside = "/swd_archiver_abs_" + std::to_string(getpid());
  const fs::path archive = drive_ / "EVIL.ZIP";
  zip_t* za = zip_open(archive.c_str(), ZIP_CREATE, nullptr);
  ASSERT_NE(za, nullptr);
  for (const std::string& name : std::vector<std::string>{"../evil", outside, "SUB/x", "..\\evil", "D:EVIL", "..", "GOOD.TXT"}) {
    zip_source_t* src = zip_source_buffer(za, "bad", 3, 0);
    ASSERT_GE(zip_file_add(za, name.c_str(), src, 0), 0) << name;
  }
  ASSERT_EQ(zip_close(za), 0);

  Outcome r = spawn(program("PKUNZIP.EXE"), {"-o", "C:\\EVIL.ZIP"}, drive_ / "SWD1");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("../evil: refused"), std::string::npos) << r.output;
  EXPECT_EQ(names_in(drive_ / "SWD1"), (std::set<std::string>{"GOOD.TXT"}));
  EXPECT_EQ(names_in(drive_), (std::set<std::string>{"SWD1", "EVIL.ZIP"}));
  EXPECT_EQ(names_in(top_), (std::set<std::string>{"c"}));
  EXPECT_FALSE(fs::exists(outside));
}

TEST_F(ArchiverTest, EntryWithBadCrcNeverReplacesTheFile) {
  const fs::path src = top_ / "src";
  fs::create_directories(src);
  const std::string content = "the saved configuration data";
  write_text(src / "A.TXT", content);
  ASSERT_EQ(spawn("zip", {"-q", "-0", (drive_ / "BAD.ZIP").string(), "A.TXT"}, src).status, 0);
  std::string bytes = read_text(drive_ / "BAD.ZIP");
  std::size_t at = bytes.find(content);
  ASSERT_NE(at, std::string::npos);
  bytes[at] ^= 1;
  write_text(drive_ / "BAD.ZIP", bytes);
  write_text(drive_ / "SWD1" / "A.TXT", "good");

  Outcome r = spawn(program("PKUNZIP.EXE"), {"-o", "C:\\BAD.ZIP"}, drive_ / "SWD1");
  EXPECT_NE(r.status, 0) << r.output;
  EXPECT_EQ(read_text(drive_ / "SWD1" / "A.TXT"), "good");
  EXPECT_EQ(names_in(drive_ / "SWD1"), (std::set<std::string>{"A.TXT"}));
}

// An archive that cannot be written leaves nothing behind and fails.
TEST_F(ArchiverTest, UnwritableArchiveLeavesNoPartialArchive) {
  write_text(drive_ / "SWD1" / "A.INI", "a");
  fs::create_directories(drive_ / "DIR.ZIP");
  for (const std::string archive : {"C:\\MISSING\\X.ZIP", "C:\\DIR.ZIP", "Q:\\X.ZIP"}) {
    Outcome r = spawn(program("PKZIP.EXE"), {archive, "C:\\SWD1\\*.*"}, drive_);
    EXPECT_NE(r.status, 0) << archive << ": " << r.output;
    EXPECT_EQ(names_in(drive_), (std::set<std::string>{"SWD1", "DIR.ZIP"})) << archive;
    EXPECT_TRUE(fs::is_empty(drive_ / "DIR.ZIP")) << archive;
  }
}

TEST_F(ArchiverTest, ArchiveInReadOnlyFolderStaysAsItWas) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: permissions do not stop writes";
  const fs::path dir = drive_ / "SWD1";
  write_text(dir / "A.INI", "a");
  ASSERT_EQ(spawn(program("PKZIP.EXE"), {"C:\\SWD1\\X.ZIP", "C:\\SWD1\\A.INI"}, drive_).status, 0);
  const std::string before = read_text(dir / "X.ZIP");
  write_text(dir / "B.INI", "b");
  fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);

  Outcome r = spawn(program("PKZIP.EXE"), {"C:\\SWD1\\X.ZIP", "C:\\SWD1\\*.INI"}, drive_);
  EXPECT_NE(r.status, 0) << r.output;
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
    Outcome r = spawn(program(name), args, drive_);
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_NE(r.output.find("usage: " + name), std::string::npos) << r.output;
  }
}

TEST_F(ArchiverTest, NothingToPackIsAFailureWithoutArchive) {
  Outcome r = spawn(program("PKZIP.EXE"), {"C:\\SWD1\\SWD1.ZIP", "C:\\SWD1\\*.*"}, drive_);
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(fs::is_empty(drive_ / "SWD1"));
}

}  // namespace
