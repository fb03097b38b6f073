/*
 * Checks the DOS file services against real folders: each fixture builds a temporary host tree,
 * maps parts of it as drives through an in-memory environment, and compares what FileSystem
 * answers for DOS paths with what the host then holds. The tree and the environment come first, as
 * a FileSystem reads its drive variables when it is built. Failures are compared as DOS error
 * codes, with 0 standing for a call that threw nothing. The fixtures for listings and for links
 * extend the basic one, and the link tests also compare a snapshot of a folder outside the drive
 * to show that nothing leaked into it.
 */
#include "dos/filesystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <map>

#include <gtest/gtest.h>

#include "dos/file.h"
#include "testing/temp_drive.h"
#include "testing/thrown_code.h"

namespace fs = std::filesystem;

namespace dos {
namespace {

// Drive C: with a Windows folder holding two spellings of WIN.INI, drive D: empty.
class FileSystemTest : public ::testing::Test {
 protected:
  // The two spellings of WIN.INI can only stand side by side on a case-sensitive host folder.
  // Their different contents tell which one a call reached, and "WIN.INI" comes first in byte
  // order, as "I" sorts before "i".
  FileSystemTest() {
    dir.write("c/Windows/WIN.INI", "upper");
    dir.write("c/Windows/Win.ini", "mixed");
    dir.write("c/Windows/café.txt", "accent");
    dir.make_dir("d");
    env.set("SWD_DRIVE_C", c().string());
    env.set("SWD_DRIVE_D", (dir.root() / "d").string());
  }
  fs::path c() const { return dir.root() / "c"; }
  // Reads env as it stands at the call, so a test sets further drives before calling this. The
  // result starts on C: in \Windows and has kept no folder names yet.
  FileSystem in_windows() const { return FileSystem(env, c() / "Windows"); }

  testkit::TempDrive dir;
  MapEnvironment env;
};

// Each row is resolved twice: host_path takes the spelling of the entries that exist, while
// full_path works on the DOS text alone and keeps the spelling given.
TEST_F(FileSystemTest, ResolvesDosPathsOntoHostNames) {
  struct Case {
    const char* dos;
    const char* host;  // below the drive folder
    // Parts that come from the current directory show that directory's spelling, so "win.ini"
    // gives "C:\Windows\win.ini".
    const char* full;
  };
  // ".." is taken out of the text before the host is asked, so C:\NOWHERE\..\..\..\WINDOWS works
  // though NOWHERE does not exist: the first ".." cancels it and the other two stop at the root.
  // For the same reason D:\..\c\Windows stays below the folder of D: and does not reach its
  // neighbour c. In code page 850, \x90 is É and \x82 is é.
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
    EXPECT_EQ(fsys.host_path(t.dos), dir.root() / t.host) << t.dos;
    EXPECT_EQ(fsys.full_path(t.dos), t.full) << t.dos;
  }
  // A NUL byte would cut the host name short and designate another file.
  EXPECT_EQ(testkit::thrown_code([&] { fsys.host_path(std::string("C:\\WIN.INI\0.BAK", 15)); }), 64);
}

// A drive can be missing in three ways that must look alike to callers: a relative folder (E:), a
// folder that does not exist (F:) and no variable at all (G:). Only the first two are reported as
// unusable.
TEST_F(FileSystemTest, UnmappedDrives) {
  env.set("SWD_DRIVE_E", "relative/folder");
  env.set("SWD_DRIVE_F", (dir.root() / "missing").string());
  env.set("SWD_DRIVE_H", "");  // as unset
  // The value begins with an escape byte. The message expected below spells it out as the four
  // characters \x1b, so that printing the message sends no control sequence to a terminal.
  env.set("SWD_DRIVE_I", "\x1b[2J");
  FileSystem fsys = in_windows();
  for (char letter : {'E', 'F', 'G'}) {
    const std::string path = std::string(1, letter) + ":\\X.INI";
    EXPECT_FALSE(fsys.has_drive(letter));
    EXPECT_EQ(testkit::thrown_code([&] { fsys.change_drive(letter); }), 68);
    EXPECT_EQ(testkit::thrown_code([&] { fsys.host_path(path); }), 76);
    // Questions about a missing drive get a plain "no" or an empty list, where host_path above
    // throws 76.
    EXPECT_FALSE(fsys.file_exists(path));
    EXPECT_TRUE(fsys.find_files(path).empty());
  }
  EXPECT_EQ(fsys.current_drive(), 'C');
  fsys.change_drive('d');
  EXPECT_EQ(fsys.current_drive(), 'D');
  // Each variable set that maps no drive is told, so that a program can say why.
  EXPECT_EQ(fsys.unusable_drives(),
            (std::map<char, std::string>{{'E', "SWD_DRIVE_E: relative/folder is not an absolute folder"},
                                         {'F', "SWD_DRIVE_F: " + (dir.root() / "missing").string() + " is not a folder"},
                                         {'I', "SWD_DRIVE_I: \\x1b[2J is not an absolute folder"}}));
}

// E: lies inside C:, so a working directory in System belongs to both drives and the deeper folder
// has to win.
TEST_F(FileSystemTest, CurrentDriveAndDirectoryFromHostCwd) {
  dir.make_dir("c/Windows/System");
  env.set("SWD_DRIVE_E", (c() / "Windows" / "System").string());
  struct Case {
    fs::path cwd;
    char drive;
    const char* dir;
  };
  // The third row passes through System but ends in Windows, so the working directory must be
  // normalised before the drives are compared; otherwise E: could be chosen.
  const Case cases[] = {
      {c() / "Windows", 'C', "\\Windows"},
      {c() / "Windows" / "System", 'E', "\\"},  // the deepest mapped folder
      {c() / "Windows" / "." / "System" / "..", 'C', "\\Windows"},
      {dir.root(), 'C', "\\"},  // outside every drive: the lowest drive at its root
      {c(), 'C', "\\"},
  };
  for (const auto& t : cases) {
    const FileSystem fsys(env, t.cwd);
    EXPECT_EQ(fsys.current_drive(), t.drive) << t.cwd;
    EXPECT_EQ(fsys.current_dir(), t.dir) << t.cwd;
    // The working directory sets the directory of one drive only; D: starts at its root whatever
    // the row.
    EXPECT_EQ(fsys.current_dir('d'), "\\");
  }
}

TEST_F(FileSystemTest, ChangeAndMakeDirectories) {
  FileSystem fsys = in_windows();
  fsys.make_dir("D:\\SWD");
  // The folder above is matched without regard to case (swd finds SWD), while the new last part is
  // created exactly as spelt, which the check for d/SWD/Data relies on.
  fsys.make_dir("D:\\swd\\Data");
  EXPECT_TRUE(fs::is_directory(dir.root() / "d/SWD/Data"));
  EXPECT_EQ(testkit::thrown_code([&] { fsys.make_dir("D:\\SWD"); }), 75);
  EXPECT_EQ(testkit::thrown_code([&] { fsys.make_dir("D:\\NONE\\DATA"); }), 76);
  EXPECT_EQ(testkit::thrown_code([&] { fsys.change_dir("D:\\NONE"); }), 76);
  // A file is no directory to change to and gives the same code as a missing one.
  EXPECT_EQ(testkit::thrown_code([&] { fsys.change_dir("C:\\WINDOWS\\WIN.INI"); }), 76);

  fsys.change_dir("D:\\SWD\\DATA");  // current on D:, not the current drive
  EXPECT_EQ(fsys.current_drive(), 'C');
  // The current directory keeps the spelling given to change_dir, DATA, although the host folder
  // is called Data.
  EXPECT_EQ(fsys.current_dir('D'), "\\SWD\\DATA");
  // "D:.." starts from the directory of D:, not from that of the current drive C:.
  fsys.change_dir("D:..");
  EXPECT_EQ(fsys.current_dir('D'), "\\SWD");
  EXPECT_EQ(fsys.host_path("D:DATA"), dir.root() / "d/SWD/Data");
  // A path without a drive letter acts on the current drive, so this moves C: from \Windows to its
  // root and leaves D: alone.
  fsys.change_dir("\\");
  EXPECT_EQ(fsys.current_dir(), "\\");
}

// The host's UTF-8 é becomes the single byte \x82, and the drive folder itself becomes the root
// with its backslash. A folder beside the drive folders has no DOS form.
TEST_F(FileSystemTest, DosPathOfHostPath) {
  const FileSystem fsys = in_windows();
  EXPECT_EQ(fsys.dos_path(c() / "Windows" / "café.txt"), "C:\\Windows\\caf\x82.txt");
  EXPECT_EQ(fsys.dos_path(dir.root() / "d"), "D:\\");
  EXPECT_EQ(fsys.dos_path(dir.root() / "elsewhere"), std::nullopt);
}

// A folder with every kind of entry that find_files must tell apart.
class FindFilesTest : public FileSystemTest {
 protected:
  // A folder, a link to a folder, a pipe and a dot file all carry the .INI ending, so a listing
  // that went by the pattern alone would show them. filelink.ini leads to an ordinary file inside
  // the drive and therefore counts as one.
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
  // The order is by upper-cased names, so a.ini comes before B.INI, which plain byte order would
  // reverse. A pattern without a dot asks for names without an extension: "*" finds only README
  // and "A*" does not find a.ini. In x.tar.gz the extension is gz and the name x.tar, which "x.t*"
  // matches. A missing folder, or a file in place of one, gives an empty list and no error.
  const std::pair<const char*, Names> cases[] = {
      {"C:\\FILES\\*.*", {"a.ini", "B.INI", "C.TXT", "filelink.ini", "README", "x.tar.gz"}},
      {"C:\\FILES\\*.INI", {"a.ini", "B.INI", "filelink.ini"}},
      {"C:\\files\\?.ini", {"a.ini", "B.INI"}},
      {"C:\\FILES\\*", {"README"}},
      {"C:\\FILES\\readme", {"README"}},
      {"C:\\FILES\\*.GZ", {"x.tar.gz"}},
      {"C:\\FILES\\B.INI", {"B.INI"}},
      {"C:\\FILES\\F*.INI", {"filelink.ini"}},
      {"C:\\FILES\\x.t*.*", {"x.tar.gz"}},
      {"C:\\FILES\\REA?ME", {"README"}},
      {"C:\\FILES\\A*", {}},
      {"C:\\FILES\\*.BAK", {}},
      {"C:\\FILES\\", {}},
      {"C:\\EMPTY\\*.*", {}},
      {"C:\\MISSING\\*.*", {}},
      {"C:\\FILES\\B.INI\\*.*", {}},
  };
  const FileSystem fsys = in_windows();
  for (const auto& [pattern, names] : cases) EXPECT_EQ(fsys.find_files(pattern), names) << pattern;
  // A folder that has stood unchanged for a while is listed from what a listing
  // before kept, with the same results.
  dir.set_mtime("c/Files", {::time(nullptr) - 3600, 0});
  // The second pass repeats each question, so that it can be answered from what the first one
  // kept.
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& [pattern, names] : cases) EXPECT_EQ(fsys.find_files(pattern), names) << pattern << " kept";

  // With \Files current, a bare pattern and one with only a drive letter must both look in that
  // folder.
  FileSystem in_files(env, c() / "Files");
  EXPECT_EQ(in_files.find_files("?.TXT"), Names{"C.TXT"});
  EXPECT_EQ(in_files.find_files("C:*.TXT"), Names{"C.TXT"});
}

// file_exists must draw the same line as find_files: dot files, folders, links to folders and
// pipes are not ordinary files, while a link to a file is.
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
  // Neither a dot file nor a subfolder makes the folder count as holding an ordinary file. The
  // trailing backslash below must not change the answer.
  dir.write("c/Empty/.dotfile");
  dir.make_dir("c/Empty/folder");
  EXPECT_FALSE(fsys.has_ordinary_file("C:\\EMPTY\\"));
}

// 中国.INI and 日本.INI both come to ??.INI, and the raw \xFF.INI to ?.INI, when
// converted with loss: they are no DOS names, so nothing lists or reaches them,
// while CAFÉ.INI (composed) is listed as ever.
TEST_F(FileSystemTest, HostNamesWithoutAnExactFormAreNoDosNames) {
  const char* const lossy[] = {"\xE4\xB8\xAD\xE5\x9B\xBD.INI", "\xE6\x97\xA5\xE6\x9C\xAC.INI", "\xFF.INI"};
  for (const char* name : lossy) {
    dir.write(std::string("c/Lossy/") + name);
    dir.write(std::string("c/OnlyLossy/") + name);
  }
  dir.write("c/Lossy/CAF\xC3\x89.INI");
  // A folder whose lossy name is "?", so that C:\?\WIN.INI would reach the file in it if lossy
  // names were matched.
  dir.write("c/\xE4\xB8\xAD/WIN.INI");
  const FileSystem fsys = in_windows();
  using Names = std::vector<std::string>;
  EXPECT_EQ(fsys.find_files("C:\\LOSSY\\*.INI"), Names{"CAF\x90.INI"});
  EXPECT_EQ(fsys.find_files("C:\\LOSSY\\*.*"), Names{"CAF\x90.INI"});
  EXPECT_EQ(fsys.find_files("C:\\LOSSY\\caf\x82*.*"), Names{"CAF\x90.INI"}) << "upper-cased in code page 850";
  for (const char* pattern : {"C:\\LOSSY\\??.INI", "C:\\LOSSY\\?.INI", "C:\\ONLYLOSSY\\*.*", "C:\\?\\*.*"})
    EXPECT_EQ(fsys.find_files(pattern), Names{}) << pattern;
  for (const char* path : {"C:\\LOSSY\\??.INI", "C:\\LOSSY\\?.INI", "C:\\?\\WIN.INI"}) {
    EXPECT_FALSE(fsys.file_exists(path)) << path;
    EXPECT_FALSE(fsys.status(path)) << path;
  }
  // CAFÉ.INI alone makes the answer true here; the folder below holds nothing but names without a
  // DOS form and must count as having no file.
  EXPECT_TRUE(fsys.has_ordinary_file("C:\\LOSSY"));
  EXPECT_FALSE(fsys.has_ordinary_file("C:\\ONLYLOSSY"));

  EXPECT_EQ(fsys.files_without_dos_name("C:\\LOSSY\\*.INI"), Names(std::begin(lossy), std::end(lossy)));  // byte order
  EXPECT_EQ(fsys.files_without_dos_name("C:\\LOSSY\\??.INI"), Names(std::begin(lossy), lossy + 2));
  EXPECT_EQ(fsys.files_without_dos_name("C:\\LOSSY\\*.TXT"), Names{});
  EXPECT_EQ(fsys.files_without_dos_name("C:\\WINDOWS\\*.*"), Names{});

  EXPECT_EQ(fsys.dos_path(c() / "Lossy" / "\xFF.INI"), std::nullopt);
  EXPECT_EQ(fsys.dos_path(c() / "\xE4\xB8\xAD" / "WIN.INI"), std::nullopt);
  // A working directory below a name without a DOS form lies in no drive, so the current directory
  // falls back to the root of the lowest drive, C:.
  const FileSystem below_lossy(env, c() / "\xE4\xB8\xAD");
  EXPECT_EQ(below_lossy.current_dir(), "\\");
}

TEST(WildcardMatch, DosRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // The split is at the last dot, so A.INI.BAK has the extension BAK and fails "*.INI". "*"
  // swallows the rest of its part, which makes the X in "W*X.INI" count for nothing. "?" needs a
  // character, so ".INI" with its empty name fails "?.INI". A pattern that ends in a dot asks for
  // an empty extension, as README has.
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

  // The new name is looked up like any other path: win.ini finds WIN.INI, which must neither be
  // overwritten nor be left standing beside a third spelling.
  EXPECT_EQ(testkit::thrown_code([&] { fsys.rename_file("OLD.INI", "win.ini"); }), 58);
  EXPECT_EQ(testkit::read_file(c() / "Windows" / "WIN.INI"), "upper");
  // Both drive folders lie in one temporary tree, so the refusal comes from the drives being
  // different and not from the host.
  EXPECT_EQ(testkit::thrown_code([&] { fsys.rename_file("OLD.INI", "D:\\MOVED.INI"); }), 74);
  EXPECT_EQ(testkit::thrown_code([&] { fsys.rename_file("NONE.INI", "NEW.INI"); }), 53);
  // The code tells what is missing: 53 for the file itself, as above, and 76 for a folder on the
  // way, here that of the new name.
  EXPECT_EQ(testkit::thrown_code([&] { fsys.rename_file("old.ini", "C:\\NONE\\NEW.INI"); }), 76);

  fsys.rename_file("old.ini", "RENAMED.INI");
  EXPECT_EQ(testkit::read_file(c() / "Windows" / "RENAMED.INI"), "old");
  EXPECT_FALSE(fs::exists(c() / "Windows" / "OLD.INI"));

  fsys.replace_file("RENAMED.INI", "WIN.INI");
  EXPECT_EQ(testkit::read_file(c() / "Windows" / "WIN.INI"), "old");
  EXPECT_FALSE(fs::exists(c() / "Windows" / "RENAMED.INI")) << "neither the new nor the old file stays there";
  dir.write("c/Windows/NEW.INI", "new");
  dir.make_dir("c/Windows/FOLDER");
  // Which code comes back is left open. What counts is that both entries still stand under their
  // own names afterwards, as replacing works by exchanging names and must not leave a folder
  // swapped with a file.
  EXPECT_NE(testkit::thrown_code([&] { fsys.replace_file("NEW.INI", "FOLDER"); }), 0) << "a folder is never replaced";
  EXPECT_TRUE(fs::is_directory(c() / "Windows" / "FOLDER"));
  EXPECT_EQ(testkit::read_file(c() / "Windows" / "NEW.INI"), "new");

  // Only the exact spelling goes; Win.ini, which matches the same DOS name, has to survive.
  fsys.remove_file("C:\\WINDOWS\\WIN.INI");
  EXPECT_FALSE(fs::exists(c() / "Windows" / "WIN.INI"));
  EXPECT_TRUE(fs::exists(c() / "Windows" / "Win.ini"));
  EXPECT_EQ(testkit::thrown_code([&] { fsys.remove_file("C:\\WINDOWS\\NONE.INI"); }), 53);
  EXPECT_EQ(testkit::thrown_code([&] { fsys.remove_file("C:\\NONE\\NONE.INI"); }), 76);
}

// A file whose data is written out already goes over its target in one rename:
// a folder is never replaced, a fault moves nothing.
TEST_F(FileSystemTest, MoveOverPutsAFileInItsTargetsPlace) {
  FileSystem fsys = in_windows();
  const fs::path moved = dir.write("c/Windows/MOVED.INI", "moved");
  // The target is looked up first and handed over as found, so move_over has no DOS path to
  // resolve itself.
  fsys.move_over(moved, fsys.find("WIN.INI"));
  EXPECT_EQ(testkit::read_file(c() / "Windows" / "WIN.INI"), "moved");
  EXPECT_EQ(testkit::read_file(c() / "Windows" / "Win.ini"), "mixed") << "the other spelling is not touched";
  EXPECT_FALSE(fs::exists(moved));

  const fs::path fresh = dir.write("c/Windows/FRESH.TMP", "fresh");
  // A look-up of a missing name does not fail: it gives the host path the file would have, marked
  // absent, and move_over can use that as its target.
  EXPECT_TRUE(fsys.find("FRESH.INI").absent);
  fsys.move_over(fresh, fsys.find("FRESH.INI"));
  EXPECT_TRUE(fsys.file_exists("fresh.ini")) << "found spelt otherwise, as any entry";
  // The look-ups above may have left names kept for this folder, so the old name must be gone from
  // them just as the new one must be there.
  EXPECT_FALSE(fsys.file_exists("FRESH.TMP"));

  const fs::path other = dir.write("c/Windows/OTHER.TMP", "other");
  dir.make_dir("c/Windows/FOLDER");
  EXPECT_NE(testkit::thrown_code([&] { fsys.move_over(other, fsys.find("FOLDER")); }), 0);
  EXPECT_TRUE(fs::is_directory(c() / "Windows" / "FOLDER"));
  // Fails renames only, with a code picked by the test. It has to come out of move_over unchanged
  // and before anything has moved.
  fsys.set_fault_hook([](Op op, const std::string&) { return op == Op::Rename ? std::optional<int>(29) : std::nullopt; });
  EXPECT_EQ(testkit::thrown_code([&] { fsys.move_over(other, fsys.find("WIN.INI")); }), 29);
  EXPECT_EQ(testkit::read_file(other), "other");
  EXPECT_EQ(testkit::read_file(c() / "Windows" / "WIN.INI"), "moved");
}

TEST_F(FileSystemTest, SizeAndWritable) {
  const FileSystem fsys = in_windows();
  EXPECT_EQ(fsys.file_size("WIN.INI"), 5);
  EXPECT_EQ(testkit::thrown_code([&] { fsys.file_size("NONE.INI"); }), 53);
  EXPECT_TRUE(fsys.writable("WIN.INI"));
  // A missing file counts as writable, because one could be created there.
  EXPECT_TRUE(fsys.writable("NONE.INI"));
  // The same FileSystem has just called this file writable, so the next answer has to follow the
  // rights as they are now.
  fs::permissions(c() / "Windows" / "WIN.INI", fs::perms::owner_read | fs::perms::group_read);
  EXPECT_FALSE(fsys.writable("WIN.INI"));
}

TEST_F(FileSystemTest, RemovedWorkingDirectoryLeavesTheLowestDriveAtItsRoot) {
  // The working directory belongs to the whole process, so it is put back before the expectations;
  // otherwise later code would run in a folder that no longer exists.
  const fs::path before = fs::current_path();
  const fs::path gone = dir.make_dir("c/Windows/Gone");
  ASSERT_EQ(::chdir(gone.c_str()), 0);
  fs::remove(gone);
  // Built while the process stands in the removed folder, where the system can no longer name the
  // working directory. The constructor must then choose a default instead of failing.
  const FileSystem fsys(env);
  ASSERT_EQ(::chdir(before.c_str()), 0);
  EXPECT_EQ(fsys.current_drive(), 'C');
  EXPECT_EQ(fsys.current_dir(), "\\");
}

TEST_F(FileSystemTest, FlushOnceForEachFileSystemOfTheDrives) {
  const testkit::TempDrive shm("/dev/shm");  // on another file system than the temporary folder (tmpfs)
  struct stat a, b;
  ASSERT_EQ(::stat(c().c_str(), &a), 0);
  ASSERT_EQ(::stat(shm.root().c_str(), &b), 0);
  // Without two different devices the count of flushes below would prove nothing, so the test
  // stops here if /dev/shm shares one with the temporary folder.
  ASSERT_NE(a.st_dev, b.st_dev);
  env.set("SWD_DRIVE_E", shm.root().string());
  FileSystem fsys = in_windows();
  fsys.flush_drives();  // the system's own flush succeeds

  std::vector<std::string> flushed;
  // Returning nothing lets each operation go ahead; the hook only records the folder. Three drives
  // are mapped but two flushes are expected, in the order of the letters.
  fsys.set_fault_hook([&](Op op, const std::string& host) -> std::optional<int> {
    if (op == Op::Flush) flushed.push_back(host);
    return std::nullopt;
  });
  fsys.flush_drives();
  EXPECT_EQ(flushed, (std::vector<std::string>{c().string(), shm.root().string()}));  // D: shares C:'s

  fsys.set_fault_hook([](Op op, const std::string&) { return op == Op::Flush ? std::optional<int>(57) : std::nullopt; });
  EXPECT_EQ(testkit::thrown_code([&] { fsys.flush_drives(); }), 57);
}

TEST_F(FileSystemTest, FaultHookFailsTheNamedOperation) {
  FileSystem fsys = in_windows();
  std::vector<std::pair<Op, std::string>> asked;
  // Records every question and fails removals only. The two entries expected below show that each
  // operation asks once, and with the host path instead of the DOS text.
  fsys.set_fault_hook([&](Op op, const std::string& host) -> std::optional<int> {
    asked.emplace_back(op, host);
    return op == Op::Remove ? std::optional<int>(70) : std::nullopt;
  });
  EXPECT_EQ(testkit::thrown_code([&] { fsys.remove_file("WIN.INI"); }), 70);
  // The hook is asked before the host is touched, so a removal it fails leaves the file in place.
  EXPECT_TRUE(fs::exists(c() / "Windows" / "WIN.INI"));
  fsys.rename_file("WIN.INI", "NEW.INI");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], std::make_pair(Op::Remove, (c() / "Windows" / "WIN.INI").string()));
  EXPECT_EQ(asked[1].first, Op::Rename);
}


// Drive C: beside a folder outside it, with links in C:\LINKS that lead out of
// the drive (absolute, relative through "..", dangling) and links that stay in it.
class LinksTest : public FileSystemTest {
 protected:
  LinksTest() {
    dir.write("outside/SECRET.INI", "secret");
    dir.write("outside/A.INI", "outside a");
    dir.write("outside/SUB/DEEP.INI", "deep");
    dir.write("c/Links/OWN.INI", "own");
    dir.make_dir("c/OnlyOut");
    link(outside() / "SECRET.INI", "Links/OUT.INI");
    // A relative target starts from the folder that holds the link: from c/Links, "../../outside"
    // climbs out of c to the folder beside it.
    link("../../outside/SECRET.INI", "Links/UP.INI");
    link(outside() / "MISSING.INI", "Links/GONE.INI");
    link(outside(), "Links/OUTDIR");
    link("../../outside", "Links/UPDIR");
    link("../Links/OUTDIR", "Links/CHAIN");  // a link inside that goes on to one that leads out
    link(outside() / "A.INI", "OnlyOut/A.INI");
    // An absolute target that lies inside the drive, so what counts is where a link ends and not
    // how it is written.
    link(c() / "Windows" / "WIN.INI", "Links/IN.INI");
    link("../Windows", "Links/INDIR");
    // Taken last, when the outside folder is complete, as the tests compare it with a later
    // snapshot.
    before = outside_now();
  }
  fs::path outside() const { return dir.root() / "outside"; }
  // The target is stored as given and need not exist, which is how the dangling link is made.
  void link(const fs::path& target, const std::string& below_c) const { fs::create_symlink(target, c() / below_c); }
  // Every entry of the outside folder with its content, to show that nothing there changed.
  std::map<std::string, std::string> outside_now() const {
    std::map<std::string, std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(outside()))
      entries[fs::relative(e.path(), outside()).string()] = e.is_directory() ? "folder" : testkit::read_file(e.path()).value_or("");
    return entries;
  }

  std::map<std::string, std::string> before;
};

TEST_F(LinksTest, LinksLeadingOutAreNotFound) {
  struct Case {
    const char* path;
    int open_code;  // of File::open_read; 0 where it reads `content`
    const char* content = "";
  };
  // The code depends on where the outward link stands: 53 when it is the last part, 76 when it is
  // a folder on the way, whether or not the rest of the path exists. Links that stay in the drive
  // open as usual.
  const Case cases[] = {
      {"C:\\LINKS\\OUT.INI", 53},           {"C:\\LINKS\\UP.INI", 53},
      {"C:\\LINKS\\GONE.INI", 53},          {"C:\\LINKS\\OUTDIR\\SECRET.INI", 76},
      {"C:\\links\\outdir\\secret.ini", 76}, {"C:\\LINKS\\UPDIR\\SUB\\DEEP.INI", 76},
      {"C:\\LINKS\\CHAIN\\SECRET.INI", 76}, {"C:\\LINKS\\OUTDIR\\NONE\\X.INI", 76},
      {"C:\\LINKS\\IN.INI", 0, "upper"},    {"C:\\LINKS\\INDIR\\WIN.INI", 0, "upper"},
      {"C:\\links\\indir\\win.ini", 0, "upper"},
  };
  const FileSystem fsys = in_windows();
  for (const auto& t : cases) {
    SCOPED_TRACE(t.path);
    std::string content;
    EXPECT_EQ(testkit::thrown_code([&] {
                File file = File::open_read(fsys, t.path);
                // Room for more than any expected content; the second resize cuts the string to
                // the bytes read. When the open throws, the string stays empty, as those rows
                // expect.
                content.resize(16);
                content.resize(file.read(content.data(), content.size()));
              }),
              t.open_code);
    EXPECT_EQ(content, t.content);
    EXPECT_EQ(fsys.file_exists(t.path), t.open_code == 0);
    std::optional<FileStatus> status;
    // status may throw 76 for a folder on the way. The code is dropped on purpose here, since a
    // throw leaves the optional empty and that is what the next line checks.
    testkit::thrown_code([&] { status = fsys.status(t.path); });
    EXPECT_EQ(status.has_value(), t.open_code == 0);
    EXPECT_EQ(testkit::thrown_code([&] { fsys.file_size(t.path); }), t.open_code);
  }
  const std::pair<const char*, bool> dirs[] = {
      {"C:\\LINKS\\OUTDIR", false}, {"C:\\LINKS\\UPDIR", false}, {"C:\\LINKS\\CHAIN", false},
      {"C:\\LINKS\\OUTDIR\\SUB", false}, {"C:\\LINKS\\INDIR", true},
  };
  for (const auto& [path, there] : dirs) {
    EXPECT_EQ(fsys.dir_exists(path), there) << path;
    EXPECT_EQ(fsys.has_ordinary_file(path), there) << path;
    EXPECT_EQ(fsys.find_files(std::string(path) + "\\*.INI").empty(), !there) << path;
  }
  EXPECT_EQ(fsys.find_files("C:\\LINKS\\*.*"), (std::vector<std::string>{"IN.INI", "OWN.INI"}));
  EXPECT_FALSE(fsys.has_ordinary_file("C:\\ONLYOUT"));
  FileSystem moving = in_windows();
  // As the target of change_dir, even a last part that leads out gives 76, the code for a missing
  // directory.
  EXPECT_EQ(testkit::thrown_code([&] { moving.change_dir("C:\\LINKS\\UPDIR"); }), 76);
  moving.change_dir("C:\\LINKS\\INDIR");
  EXPECT_TRUE(moving.file_exists("WIN.INI"));
  EXPECT_EQ(outside_now(), before);
}

TEST_F(LinksTest, NothingOutsideIsWrittenOrRemoved) {
  FileSystem fsys = in_windows();
  // Creating through an outward link must fail even where the target does not exist: GONE.INI
  // would otherwise make a new file in the outside folder.
  const std::pair<const char*, int> creations[] = {
      {"C:\\LINKS\\OUT.INI", 53}, {"C:\\LINKS\\GONE.INI", 53}, {"C:\\LINKS\\OUTDIR\\NEW.INI", 76},
      {"C:\\LINKS\\UPDIR\\SECRET.INI", 76},
  };
  for (const auto& [path, code] : creations) {
    EXPECT_EQ(testkit::thrown_code([&] { File::create(fsys, path).write("written"); }), code) << path;
    // Any failure will do for create_new, as it may object to the entry being there already before
    // it looks at where the link leads.
    EXPECT_NE(testkit::thrown_code([&] { File::create_new(fsys, path).write("written"); }), 0) << path;
  }
  EXPECT_EQ(testkit::thrown_code([&] { fsys.make_dir("C:\\LINKS\\OUTDIR\\NEWDIR"); }), 76);
  EXPECT_EQ(testkit::thrown_code([&] { fsys.remove_file("C:\\LINKS\\OUTDIR\\SECRET.INI"); }), 76);
  EXPECT_EQ(testkit::thrown_code([&] { fsys.remove_file("C:\\LINKS\\UPDIR\\A.INI"); }), 76);
  EXPECT_EQ(testkit::thrown_code([&] { fsys.remove_dir("C:\\LINKS\\OUTDIR\\SUB"); }), 76);
  // Renames are tried both ways, with the outward link in the source here and in the destination
  // on the next line.
  EXPECT_EQ(testkit::thrown_code([&] { fsys.rename_file("C:\\LINKS\\OUTDIR\\A.INI", "C:\\LINKS\\TAKEN.INI"); }), 76);
  EXPECT_EQ(testkit::thrown_code([&] { fsys.rename_file("C:\\LINKS\\OWN.INI", "C:\\LINKS\\CHAIN\\MOVED.INI"); }), 76);
  EXPECT_EQ(testkit::thrown_code([&] { fsys.replace_file("C:\\LINKS\\OWN.INI", "C:\\LINKS\\OUTDIR\\SECRET.INI"); }), 76);
  EXPECT_EQ(outside_now(), before);
  EXPECT_EQ(testkit::read_file(c() / "Links" / "OWN.INI"), "own");

  // A file link inside is written through.
  File::create(fsys, "C:\\LINKS\\IN.INI").write("through");
  EXPECT_EQ(testkit::read_file(c() / "Windows" / "WIN.INI"), "through");
}

TEST_F(LinksTest, ReplacingOrRemovingALinkActsOnTheLinkItself) {
  FileSystem fsys = in_windows();
  dir.write("c/Links/NEW.INI", "new");
  fsys.replace_file("C:\\LINKS\\NEW.INI", "C:\\LINKS\\OUT.INI");
  EXPECT_FALSE(fs::is_symlink(c() / "Links" / "OUT.INI"));
  EXPECT_EQ(testkit::read_file(c() / "Links" / "OUT.INI"), "new");

  // As a copy replaces its destination: looked up once, written beside it.
  const FoundPath up = fsys.find("C:\\LINKS\\UP.INI");
  EXPECT_TRUE(up.leads_out);
  // True although the entry leads out, since a replacement concerns the link in the drive and not
  // the file behind it.
  EXPECT_TRUE(fsys.writable(up));
  const fs::path beside = dir.write("c/Links/UP.INI.tmp", "copied");
  fsys.replace_file(beside, up);
  EXPECT_EQ(testkit::read_file(c() / "Links" / "UP.INI"), "copied");
  EXPECT_FALSE(fs::is_symlink(c() / "Links" / "UP.INI"));

  const fs::path over_gone = dir.write("c/Links/OVER.TMP", "over");
  fsys.move_over(over_gone, fsys.find("C:\\LINKS\\GONE.INI"));
  EXPECT_EQ(testkit::read_file(c() / "Links" / "GONE.INI"), "over");
  EXPECT_FALSE(fs::exists(outside() / "MISSING.INI")) << "a dangling link is replaced, not followed";

  dir.write("c/Links/INNER.INI", "inner");
  // The rule holds for links that stay in the drive too: IN.INI becomes a file of its own, and
  // WIN.INI, which it led to, keeps its content.
  fsys.replace_file("C:\\LINKS\\INNER.INI", "C:\\LINKS\\IN.INI");
  EXPECT_EQ(testkit::read_file(c() / "Links" / "IN.INI"), "inner");
  EXPECT_EQ(testkit::read_file(c() / "Windows" / "WIN.INI"), "upper") << "an inside target is not written either";

  fsys.remove_file("C:\\LINKS\\GONE.INI");
  // Renames the link to a folder, not the folder. remove_file can then remove it, as the entry is
  // a link.
  fsys.rename_file("C:\\LINKS\\OUTDIR", "C:\\LINKS\\OLDDIR");
  fsys.remove_file("C:\\LINKS\\OLDDIR");
  // symlink_status looks at the entry itself; a plain exists() follows links and would also call a
  // dangling one missing.
  for (const char* name : {"GONE.INI", "OUTDIR", "OLDDIR"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(c() / "Links" / name))) << name;
  EXPECT_EQ(outside_now(), before);
}

// Look-ups through several levels spelt otherwise than on the host: mixed case,
// two folders whose names differ only in case, names without a code page 850
// form, links in and out of the drive, missing parts and a file on the way. Each
// is looked up twice (the second time from the names kept), with the folders
// just made and again once every folder has kept still, as the names read are
// then trusted without asking for the exact spelling.
TEST_F(LinksTest, LookUpsThroughSeveralLevels) {
  dir.write("c/apps/Mixed/deep/File.Txt");
  // Twin and TWIN differ only in case, and TWIN is first in byte order. The file is in Twin alone,
  // so C:\twin\ONLY.INI settles on TWIN and finds nothing, while the exact spelling C:\Twin finds
  // it.
  dir.write("c/Twin/Only.ini");
  dir.make_dir("c/TWIN");
  // The literals are split because a hex escape takes every hex digit that follows: "\xBC" joined
  // to "ber" would read on into "be".
  dir.write("c/\xC3\xBC" "ber/Stra\xC3\x9F" "e.txt");  // über/Straße.txt
  dir.write("c/\xE4\xB8\xAD/WIN.INI");
  link("../Windows", "apps/ToWin");
  enum State { kFound, kAbsent, kLeadsOut };
  struct Case {
    const char* dos;
    const char* host;  // below the drive folder; nothing where the look-up fails
    State state;
    int code = 0;
  };
  // From the first missing part on, the spelling given is kept, as in apps/NONE/DEEP/FILE.TXT. A
  // file on the way makes the path absent, while a link that leads out or nowhere gives 76 there
  // and is found, marked leads_out, as the last part. In code page 850, \x9A is Ü and \xE1 is ß.
  const Case cases[] = {
      {"C:\\APPS\\MIXED\\DEEP\\FILE.TXT", "apps/Mixed/deep/File.Txt", kFound},
      {"c:\\Apps\\mixed\\Deep\\file.txt", "apps/Mixed/deep/File.Txt", kFound},
      {"C:\\APPS\\MIXED\\DEEP\\NEW.TXT", "apps/Mixed/deep/NEW.TXT", kAbsent},
      {"C:\\APPS\\NONE\\DEEP\\FILE.TXT", "apps/NONE/DEEP/FILE.TXT", kAbsent},
      {"C:\\APPS\\MIXED\\DEEP\\FILE.TXT\\X", "apps/Mixed/deep/File.Txt/X", kAbsent},
      {"C:\\APPS\\MIXED\\DEEP\\..\\..\\MIXED\\.\\DEEP", "apps/Mixed/deep", kFound},
      {"C:\\Twin\\ONLY.INI", "Twin/Only.ini", kFound},
      {"C:\\twin\\ONLY.INI", "TWIN/ONLY.INI", kAbsent},  // the first in byte order, though the other holds it
      {"C:\\TWIN\\ONLY.INI", "TWIN/ONLY.INI", kAbsent},
      {"C:\\\x9A" "BER\\STRA\xE1" "E.TXT", "\xC3\xBC" "ber/Stra\xC3\x9F" "e.txt", kFound},
      {"C:\\?\\WIN.INI", "?/WIN.INI", kAbsent},
      {"C:\\APPS\\TOWIN\\win.ini", "apps/ToWin/WIN.INI", kFound},
      {"C:\\apps\\towin\\Win.ini", "apps/ToWin/Win.ini", kFound},
      {"C:\\LINKS\\INDIR\\SYSTEM\\X.INI", "Links/INDIR/SYSTEM/X.INI", kAbsent},
      {"C:\\links\\gone.ini", "Links/GONE.INI", kLeadsOut},
      {"C:\\Links\\Up.Ini", "Links/UP.INI", kLeadsOut},
      {"C:\\links\\outdir\\SECRET.INI", nullptr, kAbsent, 76},
      {"C:\\LINKS\\CHAIN\\NONE\\X.INI", nullptr, kAbsent, 76},
      {"C:\\links\\gone.ini\\X.INI", nullptr, kAbsent, 76},
      {"C:\\LINKS\\OUT.INI\\X.INI", nullptr, kAbsent, 76},
  };
  // Starts with a new FileSystem each time, so the first pass has no kept names and the second can
  // use those of the first.
  const auto check_all = [&] {
    const FileSystem fsys = in_windows();
    for (int pass = 0; pass < 2; ++pass)
      for (const auto& t : cases) {
        SCOPED_TRACE(t.dos);
        FoundPath found;
        EXPECT_EQ(testkit::thrown_code([&] { found = fsys.find(t.dos); }), t.code);
        if (t.code != 0) continue;
        EXPECT_EQ(found.host, c() / t.host);
        EXPECT_EQ(found.absent, t.state == kAbsent);
        EXPECT_EQ(found.leads_out, t.state == kLeadsOut);
        struct stat st;
        // Only an entry that is there and stays in the drive has a stat; absent names and outward
        // links both fail it.
        EXPECT_EQ(found.stat(st), t.state == kFound);
      }
  };
  check_all();
  // Links are passed over because setting a time follows them to the folder they lead to. Changing
  // a folder's own time does not touch that of its parent, so the order of the walk does not
  // matter.
  for (const auto& e : fs::recursive_directory_iterator(dir.root()))
    if (e.is_directory() && !e.is_symlink())
      fs::last_write_time(e.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
  check_all();
  EXPECT_EQ(outside_now(), before);
}

// E: is mapped through a link to the folder of C:. The absolute link IN.INI names its target by
// way of c and not clink, so it counts as inside only when the drive's folder is compared with its
// own links resolved.
TEST_F(LinksTest, ADriveFolderThatIsALinkHoldsItsLinks) {
  fs::create_directory_symlink(c(), dir.root() / "clink");
  env.set("SWD_DRIVE_E", (dir.root() / "clink").string());
  const FileSystem fsys = in_windows();
  EXPECT_EQ(fsys.find_files("E:\\LINKS\\*.*"), (std::vector<std::string>{"IN.INI", "OWN.INI"}));
  EXPECT_TRUE(fsys.file_exists("E:\\LINKS\\INDIR\\WIN.INI"));
  EXPECT_EQ(testkit::thrown_code([&] { File::open_read(fsys, "E:\\LINKS\\IN.INI"); }), 0);
  EXPECT_EQ(testkit::thrown_code([&] { File::open_read(fsys, "E:\\LINKS\\OUT.INI"); }), 53);
  EXPECT_EQ(testkit::thrown_code([&] { File::open_read(fsys, "E:\\LINKS\\UPDIR\\SECRET.INI"); }), 76);
}

}  // namespace
}  // namespace dos
