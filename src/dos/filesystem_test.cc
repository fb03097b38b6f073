#include "dos/filesystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dos/test_support.h"

namespace fs = std::filesystem;

namespace dos {
namespace {

// Drive C: with a Windows folder holding two spellings of WIN.INI, drive D: empty.
class FileSystemTest : public ::testing::Test {
 protected:
  FileSystemTest() {
    dir.write("c/Windows/WIN.INI", "upper");
    dir.write("c/Windows/Win.ini", "mixed");
    dir.write("c/Windows/café.txt", "accent");
    dir.make_dir("d");
    env.set("SWD_DRIVE_C", c().string());
    env.set("SWD_DRIVE_D", (dir.path() / "d").string());
  }
  fs::path c() const { return dir.path() / "c"; }
  FileSystem in_windows() const { return FileSystem(env, c() / "Windows"); }

  TempDir dir;
  MapEnvironment env;
};

TEST_F(FileSystemTest, ResolvesDosPathsOntoHostNames) {
  struct Case {
    const char* dos;
    const char* host;  // below the drive folder
    const char* full;
  };
  const Case cases[] = {
      {"C:\\WINDOWS\\WIN.INI", "c/Windows/WIN.INI", "C:\\WINDOWS\\WIN.INI"},
      {"c:\\windows\\Win.ini", "c/Windows/Win.ini", "C:\\windows\\Win.ini"},   // exact spelling wins
      {"C:\\Windows\\win.INI", "c/Windows/WIN.INI", "C:\\Windows\\win.INI"},  // first in byte order
      {"C:\\WINDOWS\\CAF\x90.TXT", "c/Windows/café.txt", "C:\\WINDOWS\\CAF\x90.TXT"},
      {"C:\\WINDOWS\\NEW\x82.INI", "c/Windows/NEWé.INI", "C:\\WINDOWS\\NEW\x82.INI"},  // missing: as given
      {"C:\\..\\..\\WINDOWS\\.\\WIN.INI", "c/Windows/WIN.INI", "C:\\WINDOWS\\WIN.INI"},
      {"C:\\NOWHERE\\..\\..\\..\\WINDOWS", "c/Windows", "C:\\WINDOWS"},
      {"..\\..\\..\\etc\\passwd", "c/etc/passwd", "C:\\etc\\passwd"},
      {"C:\\WINDOWS/../../../etc", "c/etc", "C:\\etc"},
      {"win.ini", "c/Windows/WIN.INI", "C:\\Windows\\win.ini"},
      {"C:SYSTEM\\..\\Win.ini", "c/Windows/Win.ini", "C:\\Windows\\Win.ini"},
      {"\\", "c", "C:\\"},
      {"C:", "c/Windows", "C:\\Windows"},
      {"\\AUTOEXEC.BAT", "c/AUTOEXEC.BAT", "C:\\AUTOEXEC.BAT"},
      {"d:WIN.INI", "d/WIN.INI", "D:\\WIN.INI"},
      {"D:\\..\\c\\Windows", "d/c/Windows", "D:\\c\\Windows"},
  };
  const FileSystem fsys = in_windows();
  for (const auto& t : cases) {
    EXPECT_EQ(fsys.host_path(t.dos), dir.path() / t.host) << t.dos;
    EXPECT_EQ(fsys.full_path(t.dos), t.full) << t.dos;
  }
  // A NUL byte would cut the host name short and designate another file.
  EXPECT_EQ(thrown_code([&] { fsys.host_path(std::string("C:\\WIN.INI\0.BAK", 15)); }), 64);
}

TEST_F(FileSystemTest, UnmappedDrives) {
  env.set("SWD_DRIVE_E", "relative/folder");
  env.set("SWD_DRIVE_F", (dir.path() / "missing").string());
  FileSystem fsys = in_windows();
  for (char letter : {'E', 'F', 'G'}) {
    const std::string path = std::string(1, letter) + ":\\X.INI";
    EXPECT_FALSE(fsys.has_drive(letter));
    EXPECT_EQ(thrown_code([&] { fsys.change_drive(letter); }), 68);
    EXPECT_EQ(thrown_code([&] { fsys.host_path(path); }), 76);
    EXPECT_FALSE(fsys.file_exists(path));
    EXPECT_TRUE(fsys.find_files(path).empty());
  }
  EXPECT_EQ(fsys.current_drive(), 'C');
  fsys.change_drive('d');
  EXPECT_EQ(fsys.current_drive(), 'D');
}

TEST_F(FileSystemTest, CurrentDriveAndDirectoryFromHostCwd) {
  dir.make_dir("c/Windows/System");
  env.set("SWD_DRIVE_E", (c() / "Windows" / "System").string());
  struct Case {
    fs::path cwd;
    char drive;
    const char* dir;
  };
  const Case cases[] = {
      {c() / "Windows", 'C', "\\Windows"},
      {c() / "Windows" / "System", 'E', "\\"},  // the deepest mapped folder
      {c() / "Windows" / "." / "System" / "..", 'C', "\\Windows"},
      {dir.path(), 'C', "\\"},  // outside every drive: the lowest drive at its root
      {c(), 'C', "\\"},
  };
  for (const auto& t : cases) {
    const FileSystem fsys(env, t.cwd);
    EXPECT_EQ(fsys.current_drive(), t.drive) << t.cwd;
    EXPECT_EQ(fsys.current_dir(), t.dir) << t.cwd;
    EXPECT_EQ(fsys.current_dir('d'), "\\");
  }
}

TEST_F(FileSystemTest, ChangeAndMakeDirectories) {
  FileSystem fsys = in_windows();
  fsys.make_dir("D:\\SWD");
  fsys.make_dir("D:\\swd\\Data");
  EXPECT_TRUE(fs::is_directory(dir.path() / "d/SWD/Data"));
  EXPECT_EQ(thrown_code([&] { fsys.make_dir("D:\\SWD"); }), 75);
  EXPECT_EQ(thrown_code([&] { fsys.make_dir("D:\\NONE\\DATA"); }), 76);
  EXPECT_EQ(thrown_code([&] { fsys.change_dir("D:\\NONE"); }), 76);
  EXPECT_EQ(thrown_code([&] { fsys.change_dir("C:\\WINDOWS\\WIN.INI"); }), 76);

  fsys.change_dir("D:\\SWD\\DATA");  // current on D:, not the current drive
  EXPECT_EQ(fsys.current_drive(), 'C');
  EXPECT_EQ(fsys.current_dir('D'), "\\SWD\\DATA");
  fsys.change_dir("D:..");
  EXPECT_EQ(fsys.current_dir('D'), "\\SWD");
  EXPECT_EQ(fsys.host_path("D:DATA"), dir.path() / "d/SWD/Data");
  fsys.change_dir("\\");
  EXPECT_EQ(fsys.current_dir(), "\\");
}

TEST_F(FileSystemTest, DosPathOfHostPath) {
  const FileSystem fsys = in_windows();
  EXPECT_EQ(fsys.dos_path(c() / "Windows" / "café.txt"), "C:\\Windows\\caf\x82.txt");
  EXPECT_EQ(fsys.dos_path(dir.path() / "d"), "D:\\");
  EXPECT_EQ(fsys.dos_path(dir.path() / "elsewhere"), std::nullopt);
}

// A folder with every kind of entry that find_files must tell apart.
class FindFilesTest : public FileSystemTest {
 protected:
  FindFilesTest() {
    for (const char* name : {"B.INI", "a.ini", "C.TXT", "README", ".hidden.ini", "SUB.INI/inner.ini", "x.tar.gz"})
      dir.write(std::string("c/Files/") + name);
    fs::create_directory_symlink(c() / "Files" / "SUB.INI", c() / "Files" / "DIRLINK.INI");
    fs::create_symlink(c() / "Files" / "B.INI", c() / "Files" / "filelink.ini");
    ::mkfifo((c() / "Files" / "PIPE.INI").c_str(), 0600);
    dir.make_dir("c/Empty");
  }
};

TEST_F(FindFilesTest, OrdinaryFilesByPatternInUpperCaseOrder) {
  using Names = std::vector<std::string>;
  const std::pair<const char*, Names> cases[] = {
      {"C:\\FILES\\*.*", {"a.ini", "B.INI", "C.TXT", "filelink.ini", "README", "x.tar.gz"}},
      {"C:\\FILES\\*.INI", {"a.ini", "B.INI", "filelink.ini"}},
      {"C:\\files\\?.ini", {"a.ini", "B.INI"}},
      {"C:\\FILES\\*", {"README"}},
      {"C:\\FILES\\readme", {"README"}},
      {"C:\\FILES\\*.GZ", {"x.tar.gz"}},
      {"C:\\FILES\\B.INI", {"B.INI"}},
      {"C:\\FILES\\*.BAK", {}},
      {"C:\\FILES\\", {}},
      {"C:\\EMPTY\\*.*", {}},
      {"C:\\MISSING\\*.*", {}},
      {"C:\\FILES\\B.INI\\*.*", {}},
  };
  const FileSystem fsys = in_windows();
  for (const auto& [pattern, names] : cases) EXPECT_EQ(fsys.find_files(pattern), names) << pattern;

  FileSystem in_files(env, c() / "Files");
  EXPECT_EQ(in_files.find_files("?.TXT"), Names{"C.TXT"});
  EXPECT_EQ(in_files.find_files("C:*.TXT"), Names{"C.TXT"});
}

TEST_F(FindFilesTest, OrdinaryFileTests) {
  const FileSystem fsys = in_windows();
  const std::pair<const char*, bool> cases[] = {
      {"C:\\FILES\\A.INI", true},      {"C:\\FILES\\filelink.ini", true}, {"C:\\FILES\\.hidden.ini", false},
      {"C:\\FILES\\SUB.INI", false},   {"C:\\FILES\\DIRLINK.INI", false}, {"C:\\FILES\\PIPE.INI", false},
      {"C:\\FILES\\NONE.INI", false},  {"C:\\NONE\\A.INI", false},
  };
  for (const auto& [path, ordinary] : cases) EXPECT_EQ(fsys.file_exists(path), ordinary) << path;

  EXPECT_TRUE(fsys.dir_exists("C:\\FILES\\SUB.INI"));
  EXPECT_TRUE(fsys.dir_exists("C:\\"));
  EXPECT_FALSE(fsys.dir_exists("C:\\FILES\\A.INI"));
  EXPECT_TRUE(fsys.has_ordinary_file("C:\\FILES"));
  EXPECT_TRUE(fsys.has_ordinary_file("C:\\FILES\\SUB.INI"));
  EXPECT_FALSE(fsys.has_ordinary_file("C:\\EMPTY"));
  EXPECT_FALSE(fsys.has_ordinary_file("C:\\MISSING"));
  dir.write("c/Empty/.dotfile");
  dir.make_dir("c/Empty/folder");
  EXPECT_FALSE(fsys.has_ordinary_file("C:\\EMPTY\\"));
}

TEST(WildcardMatch, DosRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.*", "WIN.INI", true},        {"*.*", "README", true},        {"*.*", "a.b.c", true},
      {"*.INI", "win.ini", true},      {"*.INI", "WIN.INX", false},    {"*.INI", "README", false},
      {"*.INI", "A.INI.BAK", false},   {"?.INI", "A.INI", true},       {"?.INI", "AB.INI", false},
      {"?.INI", ".INI", false},        {"W?N.*", "WIN.INI", true},     {"W*X.INI", "WIN.INI", true},
      {"*", "README", true},           {"*", "WIN.INI", false},        {"README", "readme", true},
      {"README.", "README", true},     {"SWD*.ZIP", "SWD12.ZIP", true}, {"SWD*.ZIP", "SW.ZIP", false},
      {"*.TXT", "caf\x82.txt", true},  {"CAF\x90.*", "caf\x82.txt", true}, {"*.G?", "x.tar.gz", true},
  };
  for (const auto& t : cases) EXPECT_EQ(wildcard_match(t.pattern, t.name), t.match) << t.pattern << " " << t.name;
}

TEST_F(FileSystemTest, RemoveRenameReplace) {
  FileSystem fsys = in_windows();
  dir.write("c/Windows/OLD.INI", "old");
  dir.write("d/OTHER.INI", "other");

  EXPECT_EQ(thrown_code([&] { fsys.rename_file("OLD.INI", "win.ini"); }), 58);
  EXPECT_EQ(TempDir::read(c() / "Windows" / "WIN.INI"), "upper");
  EXPECT_EQ(thrown_code([&] { fsys.rename_file("OLD.INI", "D:\\MOVED.INI"); }), 74);
  EXPECT_EQ(thrown_code([&] { fsys.rename_file("NONE.INI", "NEW.INI"); }), 53);
  EXPECT_EQ(thrown_code([&] { fsys.rename_file("old.ini", "C:\\NONE\\NEW.INI"); }), 76);

  fsys.rename_file("old.ini", "RENAMED.INI");
  EXPECT_EQ(TempDir::read(c() / "Windows" / "RENAMED.INI"), "old");
  EXPECT_FALSE(fs::exists(c() / "Windows" / "OLD.INI"));

  fsys.replace_file("RENAMED.INI", "WIN.INI");
  EXPECT_EQ(TempDir::read(c() / "Windows" / "WIN.INI"), "old");
  EXPECT_FALSE(fs::exists(c() / "Windows" / "RENAMED.INI")) << "neither the new nor the old file stays there";
  dir.write("c/Windows/NEW.INI", "new");
  dir.make_dir("c/Windows/FOLDER");
  EXPECT_NE(thrown_code([&] { fsys.replace_file("NEW.INI", "FOLDER"); }), 0) << "a folder is never replaced";
  EXPECT_TRUE(fs::is_directory(c() / "Windows" / "FOLDER"));
  EXPECT_EQ(TempDir::read(c() / "Windows" / "NEW.INI"), "new");

  fsys.remove_file("C:\\WINDOWS\\WIN.INI");
  EXPECT_FALSE(fs::exists(c() / "Windows" / "WIN.INI"));
  EXPECT_TRUE(fs::exists(c() / "Windows" / "Win.ini"));
  EXPECT_EQ(thrown_code([&] { fsys.remove_file("C:\\WINDOWS\\NONE.INI"); }), 53);
  EXPECT_EQ(thrown_code([&] { fsys.remove_file("C:\\NONE\\NONE.INI"); }), 76);
}

TEST_F(FileSystemTest, SizeAndWritable) {
  const FileSystem fsys = in_windows();
  EXPECT_EQ(fsys.file_size("WIN.INI"), 5);
  EXPECT_EQ(thrown_code([&] { fsys.file_size("NONE.INI"); }), 53);
  EXPECT_TRUE(fsys.writable("WIN.INI"));
  EXPECT_TRUE(fsys.writable("NONE.INI"));
  fs::permissions(c() / "Windows" / "WIN.INI", fs::perms::owner_read | fs::perms::group_read);
  EXPECT_FALSE(fsys.writable("WIN.INI"));
}

TEST_F(FileSystemTest, RemovedWorkingDirectoryLeavesTheLowestDriveAtItsRoot) {
  const fs::path before = fs::current_path();
  const fs::path gone = dir.make_dir("c/Windows/Gone");
  ASSERT_EQ(::chdir(gone.c_str()), 0);
  fs::remove(gone);
  const FileSystem fsys(env);
  ASSERT_EQ(::chdir(before.c_str()), 0);
  EXPECT_EQ(fsys.current_drive(), 'C');
  EXPECT_EQ(fsys.current_dir(), "\\");
}

// A folder on another file system than the temporary folder (tmpfs).
class ShmDir {
 public:
  ShmDir() {
    char name[] = "/dev/shm/swd-flush-XXXXXX";
    if (::mkdtemp(name) != nullptr) path_ = name;
  }
  ~ShmDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST_F(FileSystemTest, FlushOnceForEachFileSystemOfTheDrives) {
  const ShmDir shm;
  ASSERT_FALSE(shm.path().empty());
  struct stat a, b;
  ASSERT_EQ(::stat(c().c_str(), &a), 0);
  ASSERT_EQ(::stat(shm.path().c_str(), &b), 0);
  ASSERT_NE(a.st_dev, b.st_dev);
  env.set("SWD_DRIVE_E", shm.path().string());
  FileSystem fsys = in_windows();
  fsys.flush_drives();  // the system's own flush succeeds

  std::vector<std::string> flushed;
  fsys.set_fault_hook([&](Op op, const std::string& host) -> std::optional<int> {
    if (op == Op::Flush) flushed.push_back(host);
    return std::nullopt;
  });
  fsys.flush_drives();
  EXPECT_EQ(flushed, (std::vector<std::string>{c().string(), shm.path().string()}));  // D: shares C:'s

  fsys.set_fault_hook([](Op op, const std::string&) { return op == Op::Flush ? std::optional<int>(57) : std::nullopt; });
  EXPECT_EQ(thrown_code([&] { fsys.flush_drives(); }), 57);
}

TEST_F(FileSystemTest, FaultHookFailsTheNamedOperation) {
  FileSystem fsys = in_windows();
  std::vector<std::pair<Op, std::string>> asked;
  fsys.set_fault_hook([&](Op op, const std::string& host) -> std::optional<int> {
    asked.emplace_back(op, host);
    return op == Op::Remove ? std::optional<int>(70) : std::nullopt;
  });
  EXPECT_EQ(thrown_code([&] { fsys.remove_file("WIN.INI"); }), 70);
  EXPECT_TRUE(fs::exists(c() / "Windows" / "WIN.INI"));
  fsys.rename_file("WIN.INI", "NEW.INI");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], std::make_pair(Op::Remove, (c() / "Windows" / "WIN.INI").string()));
  EXPECT_EQ(asked[1].first, Op::Rename);
}

}  // namespace
}  // namespace dos
