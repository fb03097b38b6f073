// A save and a restore of the real DSWSTRT on a drive that holds what real
// drives hold besides plain upper-case names: one bare name in two folders,
// WIN.INI beside win.ini, names without a code page 850 form, a place of 200
// characters, links inside the drive and out of it, private and dated files.
// Plain and compressed, every saved file comes back to its own place with its
// content, mode and time, and nothing outside the drive is read or changed.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "switch_drive.h"
#include "testing/child.h"
#include "testing/temp_drive.h"

namespace {

namespace fs = std::filesystem;

// A file as the round trip must keep it.
struct Kept {
  std::string bytes;
  unsigned mode = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const Kept&) const = default;
};

void PrintTo(const Kept& k, std::ostream* os) { *os << k.bytes.size() << " bytes, mode " << std::oct << k.mode; }

// Every regular file below `folder` (links followed only inside it) with what
// it holds; a link is listed by its target text.
std::map<std::string, Kept> state_of(const fs::path& folder) {
  std::map<std::string, Kept> files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(e.path(), folder).string();
    if (e.is_symlink()) {
      files[name] = {"-> " + fs::read_symlink(e.path()).string(), 0, 0};
      continue;
    }
    if (!e.is_regular_file()) continue;
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    files[name] = {testkit::read_file(e.path()).value_or(""), static_cast<unsigned>(st.st_mode & 07777),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  }
  return files;
}

// Writes a file with a mode and a modification time in whole seconds (what an
// archive keeps).
void lay(const fs::path& path, const std::string& bytes, unsigned mode, std::time_t mtime) {
  testkit::write_file(path, bytes);
  fs::permissions(path, static_cast<fs::perms>(mode));
  const timespec times[2] = {{mtime, 0}, {mtime, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

class RoundTrip : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    drive_ = top_.root() / "c";
    outside_ = top_.root() / "outside";
    lay(outside_ / "SECRET.INI", "outside the drive", 0600, 1000000000);
    lay(outside_ / "FOLDER" / "OTHER.INI", "also outside", 0644, 1000000000);
    testkit::write_file(drive_ / "SWAPDESK" / "KTOSWD.INI",
        std::string("[Swapdesk_Setup]\r\nActive1=-1\r\nSWD_CURRENT=1\r\nCompress_Configs=") +
            (GetParam() ? "1" : "0") + "\r\n");
    fs::permissions(drive_ / "SWAPDESK" / "KTOSWD.INI", static_cast<fs::perms>(0600));
    fs::create_directories(drive_ / "SWAPDESK" / "SWD1");
    testkit::write_file(drive_ / "SWAPDESK" / "INCLGLBL.INI",
        "[INCLUDE]\r\nNumber=3\r\nP1=C:\\README.TXT\r\nP2=C:\\WINDOWS\\*.*\r\nP3=" + deep_dos() + "\\*.CFG\r\n");
    // The files the configuration holds, each distinct, with modes and times.
    lay(drive_ / "README.TXT", "root readme", 0644, 1100000000);
    lay(drive_ / "WINDOWS" / "README.TXT", "windows readme", 0640, 1200000000);
    lay(drive_ / "WINDOWS" / "WIN.INI", "[windows] upper", 0600, 1300000000);
    lay(drive_ / "WINDOWS" / "win.ini", "[windows] lower", 0644, 1400000000);
    lay(drive_ / "WINDOWS" / "SYSTEM.INI", "[boot]", 0755, 1500000000);
    lay(drive_ / "SHARED" / "LINKED.INI", "linked inside", 0644, 1600000000);
    fs::create_symlink("../SHARED/LINKED.INI", drive_ / "WINDOWS" / "LINKED.INI");
    lay(deep() / deep_name(), "deep", 0644, 1700000000);
    // What no DOS name can reach: names without a code page 850 form, a link out.
    lay(drive_ / "WINDOWS" / "\xe4\xb8\xad\xe5\x9b\xbd.INI", "china", 0644, 1800000000);
    lay(drive_ / "WINDOWS" / "\xe6\x97\xa5\xe6\x9c\xac.INI", "japan", 0644, 1800000000);
    fs::create_symlink(outside_ / "SECRET.INI", drive_ / "WINDOWS" / "CONTROL.INI");
    fs::create_symlink(outside_ / "FOLDER", drive_ / "WINDOWS" / "OUTDIR");
    testkit::give_to_unprivileged(top_.root());
  }

  fs::path deep() const {
    fs::path folder = drive_ / "WINDOWS";
    for (int i = 0; folder.string().size() - drive_.string().size() < 120; ++i) folder /= "SUBFOLDER" + std::to_string(i);
    return folder;
  }
  std::string deep_dos() const {
    std::string dos = "C:" + deep().string().substr(drive_.string().size());
    for (char& c : dos)
      if (c == '/') c = '\\';
    return dos;
  }
  static std::string deep_name() { return std::string(70, 'N') + ".CFG"; }

  testkit::Outcome dswstrt(const std::string& command) const {
    return testkit::run({.program = DSWSTRT_PATH,
                         .args = {command},
                         .env = std::vector<std::string>{"SWD_DRIVE_C=" + drive_.string(), "SWDWINPATH=C:\\WINDOWS",
                                                         "SWDPATH=C:\\SWAPDESK", "SWDUSER=ANN", "PATH=/usr/bin:/bin",
                                                         "LANG=C.UTF-8"},
                         .cwd = drive_,
                         .unprivileged = true});
  }

  // Every file of the drive but the data directory and the user record.
  std::map<std::string, Kept> windows_side() const {
    std::map<std::string, Kept> files = state_of(drive_);
    std::erase_if(files, [](const auto& f) {
      return f.first.starts_with("SWAPDESK/") || f.first == "WINDOWS/SWDUSER.INI";
    });
    return files;
  }

  testkit::TempDrive top_;
  fs::path drive_, outside_;
};

TEST_P(RoundTrip, EverySavedFileComesBackToItsOwnPlaceAndNothingOutsideIsTouched) {
  const auto before = windows_side();
  const auto outside = state_of(outside_);
  const testkit::Outcome save = dswstrt("/1S");
  ASSERT_EQ(save.status, 0) << save.err;

  // Everything that was saved changes: content, mode and time.
  for (const fs::path& file : {drive_ / "README.TXT", drive_ / "WINDOWS" / "README.TXT", drive_ / "WINDOWS" / "WIN.INI",
                               drive_ / "WINDOWS" / "win.ini", drive_ / "WINDOWS" / "SYSTEM.INI",
                               drive_ / "SHARED" / "LINKED.INI", deep() / deep_name()})
    lay(file, "changed", 0666, 1900000000);
  testkit::give_to_unprivileged(top_.root());
  const testkit::Outcome restore = dswstrt("/1R");
  ASSERT_EQ(restore.status, 0) << restore.err;

  auto after = windows_side();
  // A restored link is replaced by the file it stood for; its content is kept.
  ASSERT_TRUE(after.contains("WINDOWS/LINKED.INI"));
  EXPECT_EQ(after.at("WINDOWS/LINKED.INI").bytes, "linked inside");
  after.erase("WINDOWS/LINKED.INI");
  auto expected = before;
  expected.erase("WINDOWS/LINKED.INI");
  // The link's own file is no file of the configuration: it stays as changed.
  expected["SHARED/LINKED.INI"] = {"changed", 0666, std::int64_t{1900000000} * 1000000000};
  EXPECT_EQ(after, expected);
  EXPECT_EQ(state_of(outside_), outside) << "nothing outside the drive changed";
  for (const auto& [name, file] : state_of(drive_ / "SWAPDESK" / "SWD1"))
    EXPECT_EQ(file.bytes.find("outside"), std::string::npos) << name << " holds a file from outside the drive";
}

INSTANTIATE_TEST_SUITE_P(Archives, RoundTrip, ::testing::Values(false, true),
                         [](const auto& tested) { return tested.param ? "Compressed" : "Plain"; });

}  // namespace
