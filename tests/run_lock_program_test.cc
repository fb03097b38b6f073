// One Swapdesk program at a time changes a data directory: the real DSWSTRT holds
// it for its whole run, swdsetup for each change, backout while it puts files
// back (a switch would save or replace them), and refuses while a cut-off
// switch waits for the starter to complete it. A second run waits a while,
// then refuses with status 1 and says why; what it does do is never lost, and
// two switches at once never mix two configurations.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "switch_drive.h"

namespace {

namespace fs = std::filesystem;
using hardening::SwitchDrive;
using std::chrono::steady_clock;

const std::string kInUse =
    "C:\\SWAPDESK\\ is in use by another Swapdesk program.  Try again when it has finished.";

// Files large enough for two runs started together to overlap.
SwitchDrive::Layout overlapping(std::vector<std::string> settings = {}) {
  std::vector<std::string> names;
  for (int k = 0; k < 12; ++k) names.push_back("F" + std::to_string(k) + ".DAT");
  return {.compressed = false, .data_dir = "SWAPDESK", .names = names, .size = 256 * 1024,
          .settings = std::move(settings)};
}

// A starter's end: done, or refused because another held the directory.
std::string refused_or_done(const testkit::Outcome& run) {
  if (run.status == 0 || (run.status == 1 && run.err.find(kInUse) != std::string::npos)) return "";
  return "status " + std::to_string(run.status) + ": " + run.err;
}

TEST(RunLockPrograms, TwoSwitchesAtOnceNeverMixConfigurations) {
  SwitchDrive drive(overlapping());
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    drive.reset();
    testkit::Outcome first;
    std::thread other([&] { first = drive.dswstrt({"/2P"}); });
    const testkit::Outcome second = drive.dswstrt({"/2P"});
    other.join();
    EXPECT_EQ(refused_or_done(first), "");
    EXPECT_EQ(refused_or_done(second), "");
    ASSERT_EQ(drive.switched(), "");
  }
}

// A starter that waits at its "Perform 'Save on Switch'?" question, holding the
// data directory, until answer() gives it a line.
class WaitingStarter {
 public:
  explicit WaitingStarter(const SwitchDrive& drive)
      : writer_(open_fifo(folder_.host("in"))),
        starter_(testkit::Child::start({.program = DSWSTRT_PATH,
                                        .args = {"/2P"},
                                        .env = drive.environment(),
                                        .cwd = drive.root(),
                                        .in_file = folder_.host("in")})) {
    const auto give_up = steady_clock::now() + std::chrono::seconds(20);
    while (!asking() && steady_clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(asking()) << "the starter asks before it saves: " << starter_.err_so_far();
  }
  ~WaitingStarter() { close(writer_); }
  // Answers Yes; the starter's exit status.
  int answer() {
    EXPECT_EQ(write(writer_, "y\n", 2), 2);
    close(writer_);
    writer_ = -1;
    return starter_.wait().status;
  }

 private:
  // Makes the FIFO and opens it for writing; that never blocks, and keeps the
  // starter's input open.
  static int open_fifo(const fs::path& fifo) {
    if (mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    return open(fifo.c_str(), O_RDWR);
  }
  bool asking() const { return starter_.err_so_far().find("Save on Switch") != std::string::npos; }

  testkit::TempDrive folder_;
  int writer_ = -1;
  testkit::Child starter_;
};

TEST(RunLockPrograms, ASecondProgramWaitsThenRefusesAndChangesNothing) {
  SwitchDrive drive(overlapping({"sosprompt1=1"}));
  WaitingStarter holder(drive);

  auto begin = steady_clock::now();
  const testkit::Outcome starter = drive.dswstrt({"/2P"});
  EXPECT_EQ(starter.status, 1);
  EXPECT_NE(starter.err.find(kInUse), std::string::npos) << starter.err;
  EXPECT_GE(steady_clock::now() - begin, std::chrono::seconds(4)) << "it waited for the holder first";

  begin = steady_clock::now();
  const testkit::Outcome setup = drive.run(SWDSETUP_PATH, {"set", "2", "rebootto", "1"});
  EXPECT_EQ(setup.status, 1);
  EXPECT_NE(setup.err.find(kInUse), std::string::npos) << setup.err;
  EXPECT_GE(steady_clock::now() - begin, std::chrono::seconds(4));

  fs::create_directories(drive.host("TWPD3"));
  std::ofstream(drive.host("TWPD3/TWPD.INI").string())
      << "[CHG]\r\nBACKOUTNUM=1\r\nbackout0=C:\\WINDOWS\\WIN.X01\r\nX01=INI\r\n";
  std::ofstream(drive.host("WINDOWS/WIN.X01").string()) << "backed up";
  begin = steady_clock::now();
  const testkit::Outcome backout = drive.run(BACKOUT_PATH, {"C:\\TWPD3"}, "b\n\n");
  EXPECT_EQ(backout.status, 1);
  EXPECT_NE(backout.err.find(kInUse), std::string::npos) << backout.err;
  EXPECT_GE(steady_clock::now() - begin, std::chrono::seconds(4));

  EXPECT_EQ(holder.answer(), 0);
  EXPECT_EQ(drive.switched(), "");
  EXPECT_EQ(drive.setting("rebootto2"), std::nullopt) << "the refused change was not made";
  EXPECT_FALSE(fs::exists(drive.host("WINDOWS/WIN.INI"))) << "the refused back-out put nothing back";
}

// A switch cut off part-way is completed by the starter's next run, which would
// replace what a back-out put back meanwhile: backout refuses until then.
TEST(RunLockPrograms, BackoutRefusesWhileACutOffSwitchWaitsForTheStarter) {
  SwitchDrive drive({});
  fs::create_directories(drive.host("TWPD3"));
  std::ofstream(drive.host("TWPD3/TWPD.INI").string())
      << "[CHG]\r\nBACKOUTNUM=1\r\nbackout0=C:\\WINDOWS\\WIN.X01\r\nX01=INI\r\n";
  std::ofstream(drive.host("WINDOWS/WIN.X01").string()) << "backed up";
  // The record of a restore from configuration 1 to 2 under way.
  std::ofstream(drive.data("SWDJRNL.INI").string())
      << "[Switch_Journal]\r\nStep=Restore\r\nConfig=2\r\nSource=1\r\n";

  testkit::Outcome backout = drive.run(BACKOUT_PATH, {"C:\\TWPD3"}, "b\n\n");
  EXPECT_EQ(backout.status, 1);
  EXPECT_NE(backout.err.find("A cut-off switch is not complete yet (C:\\SWAPDESK\\SWDJRNL.INI).  Run DSWSTRT, "
                             "which completes it, then try again."),
            std::string::npos)
      << backout.err;
  EXPECT_FALSE(fs::exists(drive.host("WINDOWS/WIN.INI"))) << "nothing put back";

  ASSERT_EQ(drive.dswstrt({"/2P"}).status, 0) << "the starter completes the switch";
  EXPECT_EQ(drive.switched(), "");
  backout = drive.run(BACKOUT_PATH, {"C:\\TWPD3"}, "b\n\n");
  EXPECT_EQ(backout.status, 0) << backout.err;
  EXPECT_EQ(testkit::read_file(drive.host("WINDOWS/WIN.INI")), "backed up");
}

TEST(RunLockPrograms, ASettingWrittenWhileStartersSwitchIsNeverLost) {
  // Configurations 10 to 39 are set up (swdsetup refuses to set what never was).
  std::vector<std::string> active;
  for (int n = 10; n < 40; ++n) active.push_back("Active" + std::to_string(n) + "=-1");
  SwitchDrive drive(overlapping(active));
  std::vector<testkit::Outcome> starters;
  std::thread switching([&] {
    for (int k = 0; k < 16; ++k) starters.push_back(drive.dswstrt({k % 2 ? "/1P" : "/2P"}));
  });
  std::vector<int> landed;
  for (int n = 10; n < 40; ++n) {
    const testkit::Outcome set = drive.run(SWDSETUP_PATH, {"set", std::to_string(n), "sos", "0"});
    if (set.status == 0) {
      landed.push_back(n);
    } else {
      EXPECT_EQ(set.status, 1) << set.err;
      EXPECT_NE(set.err.find(kInUse), std::string::npos) << set.err;
    }
  }
  switching.join();
  for (const testkit::Outcome& run : starters) EXPECT_EQ(refused_or_done(run), "");
  for (int n : landed) EXPECT_EQ(drive.setting("sos" + std::to_string(n)), "0") << "swdsetup said it wrote sos" << n;
  // Whichever configuration the last switch left current is in place, and both
  // are saved with their own contents.
  EXPECT_EQ(drive.windows_hold(std::stoi(drive.setting("SWD_CURRENT").value_or("0"))), "");
  EXPECT_EQ(drive.saved_hold(1, 1), "");
  EXPECT_EQ(drive.saved_hold(2, 2), "");
}

}  // namespace
