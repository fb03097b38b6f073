// Include entries run whole through a save, in-process in line mode, on the
// shapes of drive where listing costs most: many entries over one large folder,
// and host folders in lower case under DOS paths in capitals, several levels
// deep. What each entry names is worked out here from how the drive was laid
// out, never by the file system's own listing; the file list and the saved
// copies must be exactly those.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/cp850.h"
#include "starter/starter_testing.h"

namespace starter {
namespace {

namespace fs = std::filesystem;
using testing::Drive;
using testing::Session;
using testkit::RecordingRunner;

// An include entry, the DOS folder its files are listed from and the names it
// designates there, in listing order (upper-cased names).
struct Entry {
  std::string p_value;
  std::string dir;
  std::vector<std::string> names;
};

// Saves configuration 3 with `entries` as its own include list (the first
// listed first) and checks its file list and saved copies: every name of every
// entry in turn, stored under its own name, holding the content of the host
// file `host_of` gives for it.
void expect_saved(Drive& drive, const std::vector<Entry>& entries,
                  const std::function<std::string(const std::string& source)>& host_of) {
  drive.setup({"Active3=-1", "SWD_CURRENT=3"});
  drive.write("SWD/INCLGLBL.INI", "");
  drive.make_dir("SWD/SWD3");
  // The own entries are taken from the last one down.
  const int n = static_cast<int>(entries.size());
  std::string list = "[INCLUDE]\r\nNumber=" + std::to_string(n) + "\r\n";
  for (int i = 0; i < n; ++i) list += "P" + std::to_string(n - i) + "=" + entries[i].p_value + "\r\n";
  drive.write("SWD/INCL3.INI", list);

  std::string file_list = "[COPY_FILES]\r\n";
  std::map<std::string, std::string> copies;
  int k = 0;
  for (const Entry& e : entries) {
    for (const std::string& name : e.names) {
      const std::string source = e.dir + "\\" + name, key = std::to_string(++k);
      file_list += "S" + key + "=" + name + "\r\nD" + key + "=" + source + "\r\n";
      copies[name] = testkit::read_file(drive.host(host_of(source))).value_or("(missing)");
    }
  }
  file_list += "NUMBER=" + std::to_string(k) + "\r\n";

  // Every folder has stood unchanged for an hour: listings kept from one entry
  // serve the next ones.
  for (const auto& e : fs::recursive_directory_iterator(drive.root()))
    if (e.is_directory() && !e.is_symlink()) drive.set_mtime(fs::relative(e.path(), drive.root()).string(), {::time(nullptr) - 3600, 0});
  RecordingRunner runner;
  Session run(drive, "", &runner);
  EXPECT_EQ(run.run("/3S").status, 0) << run.err();
  EXPECT_EQ(drive.read("SWD/FILES3.INI"), file_list);
  std::map<std::string, std::string> saved;
  for (const auto& e : fs::directory_iterator(drive.host("SWD/SWD3")))
    saved[dos::from_utf8(e.path().filename().string())] = testkit::read_file(e.path()).value_or("(folder)");
  EXPECT_EQ(saved, copies);
}

// A DOS path below C:\ as a path relative to the drive's folder.
std::string relative(const std::string& dos) {
  std::string path = dos.substr(3);
  for (char& c : path) c = c == '\\' ? '/' : c;
  return path;
}

TEST(SwitchListing, ManyEntriesOverOneLargeFolder) {
  Drive drive;
  char name[16];
  for (int f = 0; f < 600; ++f) {
    std::snprintf(name, sizeof name, "F%03d.DAT", f);
    drive.write(std::string("DATA/") + name, std::string("data ") + name);
  }
  drive.write("DATA/f6a.dat", "lower");
  drive.write("DATA/F6B.DAT", "upper");
  drive.write("DATA/.F600.DAT", "hidden");
  drive.write("DATA/SUB.DAT/IN.DAT", "inside");
  drive.write("DATA/SUB2.DAT/IN2.DAT", "inside too");
  drive.write("DATA/X\xC3\x89.DAT", "accent");
  drive.write("DATA/X\xE4\xB8\xAD.DAT", "no code page 850 form");
  testkit::TempDrive outside;
  outside.write("OUT.DAT", "outside");
  fs::create_symlink("F000.DAT", drive.host("DATA/LINKIN.DAT"));
  fs::create_symlink(outside.host("OUT.DAT"), drive.host("DATA/LINKOUT.DAT"));
  fs::create_symlink("NOWHERE.DAT", drive.host("DATA/DANGLE.DAT"));
  fs::create_directory_symlink("SUB2.DAT", drive.host("DATA/SUBLINK.DAT"));
  ASSERT_EQ(mkfifo(drive.host("DATA/PIPE.DAT").c_str(), 0644), 0);

  std::vector<Entry> entries = {
      {"C:\\DATA\\L*.*", "C:\\DATA", {"LINKIN.DAT"}},
      {"C:\\DATA\\D*.DAT", "C:\\DATA", {}},
      {"C:\\DATA\\P*.*", "C:\\DATA", {}},
      {"C:\\DATA\\S*.*", "C:\\DATA", {}},
      {"C:\\DATA\\.F600.DAT", "C:\\DATA", {}},
      {"C:\\DATA\\f6*.DAT", "C:\\DATA", {"f6a.dat", "F6B.DAT"}},
      {"C:\\DATA\\X*.*", "C:\\DATA", {"X\x90.DAT"}},
      {"C:\\DATA\\F123.DAT", "C:\\DATA", {"F123.DAT"}},
      {"C:\\DATA\\f124.dat", "C:\\DATA", {"F124.DAT"}},
      {"C:\\NOWHERE\\*.*", "", {}},
      // A folder keeps the pattern of the entry listed before it.
      {"C:\\DATA\\I*.DAT", "C:\\DATA", {}},
      {"C:\\DATA\\SUB.DAT", "C:\\DATA\\SUB.DAT", {"IN.DAT"}},
      {"C:\\DATA\\SUBLINK.DAT", "C:\\DATA\\SUBLINK.DAT", {"IN2.DAT"}},
  };
  for (int i = 0; i < 60; ++i) {
    std::snprintf(name, sizeof name, "F%02d?.DAT", i);
    Entry e{std::string("C:\\DATA\\") + name, "C:\\DATA", {}};
    for (int f = 10 * i; f < 10 * i + 10; ++f) {
      std::snprintf(name, sizeof name, "F%03d.DAT", f);
      e.names.push_back(name);
    }
    entries.push_back(e);
  }
  expect_saved(drive, entries, [](const std::string& source) {
    return source == "C:\\DATA\\X\x90.DAT" ? "DATA/X\xC3\x89.DAT" : relative(source);
  });
}

TEST(SwitchListing, HostFoldersInLowerCaseUnderDosPathsInCapitals) {
  Drive drive;
  const std::vector<std::string> levels = {"apps", "apps/level1", "apps/level1/level2", "apps/level1/level2/level3"};
  for (std::size_t l = 0; l < levels.size(); ++l) {
    const std::string n = std::to_string(l);
    for (const std::string& file : {"app" + n + ".ini", "Mixed" + n + ".Ini", "UPPER" + n + ".INI", "data" + n + ".dat"})
      drive.write(levels[l] + "/" + file, levels[l] + "/" + file);
  }
  const std::vector<Entry> entries = {
      {"C:\\APPS\\LEVEL1\\LEVEL2\\LEVEL3\\*.INI", "C:\\APPS\\LEVEL1\\LEVEL2\\LEVEL3",
       {"app3.ini", "Mixed3.Ini", "UPPER3.INI"}},
      {"C:\\APPS\\LEVEL1\\*.*", "C:\\APPS\\LEVEL1", {"app1.ini", "data1.dat", "Mixed1.Ini", "UPPER1.INI"}},
      {"C:\\APPS\\LEVEL1\\LEVEL2\\APP2.INI", "C:\\APPS\\LEVEL1\\LEVEL2", {"app2.ini"}},
      {"C:\\APPS\\LEVEL1\\LEVEL2", "C:\\APPS\\LEVEL1\\LEVEL2", {"app2.ini"}},
      {"C:\\Apps\\Level1\\Level2\\Level3\\DATA3.DAT", "C:\\Apps\\Level1\\Level2\\Level3", {"data3.dat"}},
      {"C:\\APPS\\M*.?NI", "C:\\APPS", {"Mixed0.Ini"}},
      {"C:\\APPS\\LEVEL1\\LEVEL9\\*.*", "", {}},
  };
  // Folders are found whatever their spelling; file names are saved as the host spells them.
  expect_saved(drive, entries, [](const std::string& source) {
    std::string path = relative(source);
    const std::size_t file = path.rfind('/');
    for (std::size_t i = 0; i < file; ++i) path[i] = static_cast<char>(std::tolower(path[i]));
    return path;
  });
}

}  // namespace
}  // namespace starter
