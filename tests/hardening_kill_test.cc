// kill -9 of the real DSWSTRT at many points of a switch of large files, from
// configuration 1 (current) to 2: whatever the moment, afterwards every settings
// file is whole, each Windows file holds its old or its new content, each saved
// copy is complete, and a new run completes the switch.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hardening_process.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::microseconds;

constexpr std::size_t kFileSize = 3 * 1024 * 1024 + 17;  // not a whole number of copy blocks
const std::vector<std::string> kNames{"BIG1.DAT", "BIG2.DAT", "BIG3.DAT", "BIG4.DAT"};
const std::string kSettings =
    "[Swapdesk_Setup]\r\nActive1=-1\r\nActive2=-1\r\nSWD_CURRENT=1\r\nCompress_Configs=0\r\n";
const std::string kUserFile = "[SWDUSER]\r\nLast_User=KILL\r\n";
const std::string kUserRewritten = "[SWDUSER]\r\nLAST_USER=KILL\r\n";

// A file's content in a configuration: its name and configuration, then filler,
// so that a truncated or mixed file never equals either whole content. Made once
// per file, as the test compares against them after every kill.
const std::string& content(const std::string& name, int config) {
  static std::map<std::pair<std::string, int>, std::string> made;
  std::string& text = made[{name, config}];
  if (text.empty()) {
    text = name + " of configuration " + std::to_string(config) + "\r\n";
    const std::string block = text + std::string(4093, static_cast<char>('a' + config));
    while (text.size() < kFileSize) text += block;
    text.resize(kFileSize);
  }
  return text;
}

// The file's bytes, read in one piece (the files are large).
std::optional<std::string> slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A settings file without the selection form's position lines, which the end of
// a run adds.
std::string without_positions(const std::string& text) {
  std::string kept;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    const std::size_t next = end == std::string::npos ? text.size() : end + 2;
    const std::string line = text.substr(at, next - at);
    const bool position = (line.rfind("DOSSTRTL=", 0) == 0 || line.rfind("DOSSTRTT=", 0) == 0) && end != std::string::npos;
    if (!position) kept += line;
    at = next;
  }
  return kept;
}

class KillDrive {
 public:
  KillDrive() : root_(hardening::temp_folder("swd_kill_")) {}
  ~KillDrive() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Configuration 1 in place and current; configuration 2 saved as plain copies
  // with its file list.
  void reset() const {
    for (const char* dir : {"WINDOWS", "SWD"}) fs::remove_all(root_ / dir);
    put(root_ / "WINDOWS" / "SWDUSER.INI", kUserFile);
    put(root_ / "SWD" / "KTOSWD.INI", kSettings);
    put(root_ / "SWD" / "INCLGLBL.INI", "[INCLUDE]\r\nNumber=1\r\nP1=C:\\WINDOWS\\SYSTEM\\*.DAT\r\n");
    fs::create_directories(root_ / "SWD" / "SWD1");
    std::string list = "[COPY_FILES]\r\n";
    for (std::size_t k = 0; k < kNames.size(); ++k) {
      put(windows(kNames[k]), content(kNames[k], 1));
      put(saved(2, kNames[k]), content(kNames[k], 2));
      const std::string n = std::to_string(k + 1);
      list += "S" + n + "=" + kNames[k] + "\r\nD" + n + "=C:\\WINDOWS\\SYSTEM\\" + kNames[k] + "\r\n";
    }
    put(root_ / "SWD" / "FILES2.INI", list + "NUMBER=" + std::to_string(kNames.size()) + "\r\n");
  }

  // Starts DSWSTRT /2P without a terminal.
  pid_t start() const {
    return hardening::spawn(DSWSTRT_PATH, {"/2P"},
                            {"SWD_DRIVE_C=" + root_.string(), "SWDWINPATH=C:\\WINDOWS", "SWDPATH=C:\\SWD", "SWDUSER=KILL"},
                            root_);
  }

  // Runs DSWSTRT /2P to its end; its exit status.
  int run() const { return hardening::wait_exit(start()); }

  // What is wrong with the drive after a run that may have been cut anywhere;
  // empty when nothing is.
  std::string fault() const {
    const std::optional<std::string> settings = slurp(root_ / "SWD" / "KTOSWD.INI");
    if (!settings) return "KTOSWD.INI is missing";
    std::string switched = kSettings;
    switched.replace(switched.find("SWD_CURRENT=1"), 13, "SWD_CURRENT=2");
    const std::string kept = without_positions(*settings);
    if (kept != kSettings && kept != switched) return "KTOSWD.INI is torn: " + *settings;
    if (const auto user = slurp(root_ / "WINDOWS" / "SWDUSER.INI"); user != kUserFile && user != kUserRewritten)
      return "SWDUSER.INI is torn: " + user.value_or("(missing)");
    if (const auto list = slurp(root_ / "SWD" / "FILES1.INI");
        list && (list->rfind("[COPY_FILES]\r\n", 0) != 0 || list->size() < 2 || list->substr(list->size() - 2) != "\r\n"))
      return "FILES1.INI is torn: " + *list;
    for (const std::string& name : kNames) {
      const std::optional<std::string> now = slurp(windows(name));
      if (now != content(name, 1) && now != content(name, 2)) return name + " is lost or torn";
      const std::optional<std::string> copy = slurp(saved(1, name));
      if (copy && copy != content(name, 1)) return "the saved copy of " + name + " is torn";
      if (slurp(saved(2, name)) != content(name, 2)) return "configuration 2's copy of " + name + " changed";
    }
    return "";
  }

  // The Windows files' contents, in the order of kNames.
  std::vector<std::optional<std::string>> windows_files() const {
    std::vector<std::optional<std::string>> files;
    for (const std::string& name : kNames) files.push_back(slurp(windows(name)));
    return files;
  }

  bool current_is_2() const {
    return slurp(root_ / "SWD" / "KTOSWD.INI").value_or("").find("SWD_CURRENT=2\r\n") != std::string::npos;
  }

  // Empty when the switch is complete: configuration 2 in place and current, and
  // configuration 1 saved as `before` (the Windows files before the run).
  std::string incomplete(const std::vector<std::optional<std::string>>& before) const {
    if (!current_is_2()) return "configuration 2 is not current";
    for (std::size_t k = 0; k < kNames.size(); ++k) {
      if (slurp(windows(kNames[k])) != content(kNames[k], 2)) return kNames[k] + " was not restored";
      if (slurp(saved(1, kNames[k])) != before[k]) return kNames[k] + " was not saved";
    }
    return "";
  }

 private:
  fs::path windows(const std::string& name) const { return root_ / "WINDOWS" / "SYSTEM" / name; }
  fs::path saved(int config, const std::string& name) const {
    return root_ / "SWD" / ("SWD" + std::to_string(config)) / name;
  }
  fs::path root_;
};

TEST(HardeningKill, NoFileIsLostOrTornWhereverTheStarterIsKilled) {
  KillDrive drive;
  // The kills are spread over the time a whole run takes: the shortest of a few
  // runs, since the first one, with cold caches, is slower than the rest.
  auto whole = microseconds::max();
  for (int run = 0; run < 3; ++run) {
    drive.reset();
    const auto old_files = drive.windows_files();
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(drive.run(), 0);
    whole = std::min(whole, std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - begin));
    ASSERT_EQ(drive.incomplete(old_files), "");
  }

  // Point i of kPoints kills a run i/kPoints of the way through. A run that ends
  // before its kill shows that runs have become quicker than `whole` (other tests
  // share the machine), so the points are spread over less time from then on.
  constexpr int kPoints = 64;
  int kills = 0;
  for (int point = 0, attempt = 0; point < kPoints && attempt < 4 * kPoints; ++attempt) {
    const auto delay = whole * point / kPoints;
    drive.reset();
    const pid_t pid = drive.start();
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) {
      ++kills;
      ++point;
    } else {
      whole = whole * 9 / 10;
    }
    ASSERT_EQ(drive.fault(), "") << "killed after " << delay.count() << " us";
    if (attempt % 8 == 0 && !drive.current_is_2()) {
      // What a kill leaves behind never stops the next run from switching; that
      // run saves the Windows files as the kill left them.
      const auto left = drive.windows_files();
      ASSERT_EQ(drive.run(), 0);
      ASSERT_EQ(drive.incomplete(left), "") << "after a kill at " << delay.count() << " us";
    }
  }
  EXPECT_GE(kills, 50) << "a whole run took " << whole.count() << " us";
}

}  // namespace
