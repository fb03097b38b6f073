// The real DSWSTRT /2P cut off at many points of a switch of large files from
// configuration 1 (current) to 2, by kill -9 and by SIGINT, SIGHUP and SIGTERM,
// plain and compressed, and then run again. Whatever the moment: every settings
// file is whole, each Windows file holds its old or its new content, and the
// rerun completes the switch with configuration 1 saved as it was before the cut
// run, never with what the cut left in the Windows directory. A signal the
// starter can catch is held until the save or the restore under way has ended,
// so it never leaves a mixed Windows directory even before the rerun. A run
// killed while its restore moves the copies unpacked from the archive into
// place is completed from the archive.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "switch_drive.h"

namespace {

namespace fs = std::filesystem;
using hardening::SwitchDrive;
using std::chrono::microseconds;

constexpr std::size_t kFileSize = 1024 * 1024 + 17;  // not a whole number of copy blocks

SwitchDrive::Layout large_files(bool compressed) {
  return {.compressed = compressed, .names = {"BIG1.DAT", "BIG2.DAT", "BIG3.DAT", "BIG4.DAT"}, .size = kFileSize, .settings = {}};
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

// What is wrong with the drive after a run that may have been cut anywhere;
// empty when nothing is. `settings` is KTOSWD.INI as laid out.
std::string torn(const SwitchDrive& drive, const std::string& settings) {
  const std::optional<std::string> now = testkit::read_file(drive.data("KTOSWD.INI"));
  if (!now) return "KTOSWD.INI is missing";
  std::string switched = settings;
  switched.replace(switched.find("SWD_CURRENT=1"), 13, "SWD_CURRENT=2");
  if (const std::string kept = without_positions(*now); kept != settings && kept != switched)
    return "KTOSWD.INI is torn: " + *now;
  if (const auto user = testkit::read_file(drive.host("WINDOWS/SWDUSER.INI"));
      user != "[SWDUSER]\r\nLast_User=HARD\r\n" && user != "[SWDUSER]\r\nLAST_USER=HARD\r\n")
    return "SWDUSER.INI is torn: " + user.value_or("(missing)");
  if (const auto list = testkit::read_file(drive.data("FILES1.INI"));
      list && (list->rfind("[COPY_FILES]\r\n", 0) != 0 || list->substr(list->size() - 2) != "\r\n"))
    return "FILES1.INI is torn: " + *list;
  for (const std::string& name : drive.layout().names) {
    const std::optional<std::string> file = testkit::read_file(drive.windows(name));
    if (file != drive.content(name, 1) && file != drive.content(name, 2)) return name + " is lost or torn";
    if (const auto copy = testkit::read_file(drive.data("SWD1") / name); copy && copy != drive.content(name, 1))
      return "the saved copy of " + name + " is torn";
  }
  if (!drive.layout().compressed) return drive.saved_hold(2, 2);
  return testkit::read_file(drive.data("SWD2/SWD2.ZIP")) == drive.archive2() ? "" : "SWD2.ZIP changed";
}

// What a caught signal may leave before the rerun: a switch not begun or
// finished, with configuration 1 saved as it was; never a Windows directory of
// both configurations.
std::string caught_fault(const SwitchDrive& drive) {
  if (drive.windows_hold(1).empty() || drive.windows_hold(2).empty()) return drive.saved_hold(1, 1);
  return "the Windows files are mixed: " + drive.windows_hold(1) + "; " + drive.windows_hold(2);
}

// One way of cutting a run: plain or compressed, by one signal. Each is a test
// of its own, so that they run side by side.
struct Cut {
  bool compressed;
  int signal;
};

class CutSwitch : public ::testing::TestWithParam<Cut> {};

TEST_P(CutSwitch, ACutSwitchIsCompletedByTheSameCommandAgain) {
  const int signal = GetParam().signal;
  SwitchDrive drive(large_files(GetParam().compressed));
  const std::string settings = testkit::read_file(drive.data("KTOSWD.INI")).value();
  // The cuts are spread over the time a whole run takes: the shortest of a few
  // runs, since the first one, with cold caches, is slower than the rest.
  auto whole = microseconds::max();
  for (int run = 0; run < 3; ++run) {
    drive.reset();
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(testkit::run({.program = DSWSTRT_PATH, .args = {"/2P"}, .env = drive.environment(), .cwd = drive.root()})
                  .status,
              0);
    whole = std::min(whole, std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - begin));
    ASSERT_EQ(drive.switched(), "");
  }

  // Point i of kPoints cuts a run i/kPoints of the way through. A run that ends
  // before its signal shows that runs have become quicker than `whole` (other
  // tests share the machine), so the points are spread over less time from then on.
  constexpr int kPoints = 16;
  int cuts = 0;
  for (int point = 0, attempt = 0; point < kPoints && attempt < 4 * kPoints; ++attempt) {
    const auto delay = whole * point / kPoints;
    drive.reset();
    testkit::Child child = testkit::Child::start(
        {.program = DSWSTRT_PATH, .args = {"/2P"}, .env = drive.environment(), .cwd = drive.root()});
    std::this_thread::sleep_for(delay);
    child.kill(signal);
    const testkit::Outcome end = child.wait();
    const bool cut = end.signal != 0 || end.status != 0;
    if (cut) {
      ++cuts;
      ++point;
      if (signal != SIGKILL && end.signal == 0) {
        EXPECT_EQ(end.status, 1) << "held until the step ended";
      }
    } else {
      whole = whole * 9 / 10;
    }
    const std::string when = "cut after " + std::to_string(delay.count()) + " us";
    ASSERT_EQ(torn(drive, settings), "") << when;
    if (signal != SIGKILL) {
      ASSERT_EQ(caught_fault(drive), "") << when;
    }
    ASSERT_EQ(drive.dswstrt({"/2P"}).status, 0) << "the rerun, " << when;
    ASSERT_EQ(drive.switched(), "") << "after the rerun, " << when;
  }
  EXPECT_GE(cuts, kPoints * 3 / 4) << "a whole run took " << whole.count() << " us";
}

// Seconds since `begin`.
double since(std::chrono::steady_clock::time_point begin) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// The restore from the archive moves the unpacked copies into place. A run
// killed once the first, half or nearly all of them were moved leaves every
// Windows file whole with its old or its new content and the archive whole,
// and the same command again unpacks it anew and completes the switch.
TEST(CutMovingRestore, ARunKilledWhileTheRestoreMovesIsCompletedFromTheArchive) {
  constexpr std::size_t kFiles = 1000;
  SwitchDrive::Layout layout{.compressed = true, .names = {}, .size = 100, .settings = {}};
  for (std::size_t i = 0; i < kFiles; ++i) layout.names.push_back("F" + std::to_string(i) + ".DAT");
  SwitchDrive drive(layout);
  const std::string settings = testkit::read_file(drive.data("KTOSWD.INI")).value();
  int mixed = 0;
  for (const std::size_t moved : {std::size_t{1}, kFiles / 2, kFiles * 9 / 10}) {
    SCOPED_TRACE(::testing::Message() << "killed after " << moved << " moves");
    drive.reset();
    testkit::Child child = testkit::Child::start(
        {.program = DSWSTRT_PATH, .args = {"/2P"}, .env = drive.environment(), .cwd = drive.root()});
    // The restore's journal is written once every copy is unpacked beside the
    // archive; each move takes one away.
    const auto begin = std::chrono::steady_clock::now();
    bool restoring = false;
    while (since(begin) < 60) {
      const std::optional<std::string> journal = testkit::read_file(drive.data("SWDJRNL.INI"));
      if (journal && journal->find("Step=Restore") != std::string::npos) restoring = true;
      if (restoring && !journal) break;  // the restore ended before the count was reached
      if (!restoring) continue;
      std::size_t left = 0;
      for (const auto& e : fs::directory_iterator(drive.data("SWD2"))) left += e.path().extension() == ".DAT";
      if (left <= kFiles - moved) {
        child.kill(SIGKILL);
        break;
      }
    }
    child.wait();
    ASSERT_EQ(torn(drive, settings), "");
    mixed += !drive.windows_hold(1).empty() && !drive.windows_hold(2).empty();
    const testkit::Outcome rerun = drive.dswstrt({"/2P"});
    ASSERT_EQ(rerun.status, 0) << rerun.err;
    ASSERT_EQ(drive.switched(), "");
  }
  EXPECT_GE(mixed, 1) << "no kill came while the restore moved files";
}

std::vector<Cut> every_cut() {
  std::vector<Cut> cuts;
  for (const bool compressed : {false, true})
    for (const int signal : {SIGKILL, SIGINT, SIGHUP, SIGTERM}) cuts.push_back({compressed, signal});
  return cuts;
}

INSTANTIATE_TEST_SUITE_P(Archives, CutSwitch, ::testing::ValuesIn(every_cut()),
                         [](const ::testing::TestParamInfo<Cut>& tested) {
                           return std::string(tested.param.compressed ? "Compressed" : "Plain") +
                                  sigabbrev_np(tested.param.signal);
                         });

}  // namespace
