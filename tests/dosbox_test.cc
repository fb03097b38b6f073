// Debian's DOSBox, without display or sound, on a drive the real starter switched:
// the emulator reads the files the switch put back, and scripts/dosbox-reboot as
// C:\SWAPDESK\REBOOT.COM starts it on the drive in the starter's place. Each DOSBox
// run types WIN.INI into C:\RESULT.TXT and leaves; a run that hangs is killed.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "switch_drive.h"

namespace {

namespace fs = std::filesystem;
using hardening::SwitchDrive;

constexpr std::chrono::seconds kLimit{30};

// A configuration file for DOSBox and a home folder for it, removed at the end.
class DosBox {
 public:
  explicit DosBox(const SwitchDrive& drive) {
    testkit::write_file(conf(), "[sdl]\noutput=surface\n[mixer]\nnosound=true\n[midi]\nmpu401=none\nmididevice=none\n"
                "[autoexec]\nmount c \"" + drive.root().string() + "\"\n"
                "type C:\\WINDOWS\\SYSTEM\\WIN.INI > C:\\RESULT.TXT\nexit\n");
  }
  fs::path conf() const { return folder_.root() / "swapdesk.conf"; }
  // The drive's environment, with what DOSBox needs to run without a display.
  std::vector<std::string> environment(const SwitchDrive& drive) const {
    std::vector<std::string> env = drive.environment();
    env.insert(env.end(), {"HOME=" + folder_.root().string(), "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                           "SWD_DOSBOX_CONF=" + conf().string()});
    return env;
  }

 private:
  testkit::TempDrive folder_;
};

SwitchDrive::Layout win_ini(std::vector<std::string> settings = {}) {
  return {.names = {"WIN.INI", "SYSTEM.INI"}, .settings = std::move(settings)};
}

class DosBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    if (::access("/usr/bin/dosbox", X_OK) != 0) FAIL() << "dosbox is not installed (scripts/bootstrap installs it)";
  }
};

TEST_F(DosBoxTest, ReadsTheConfigurationThatASwitchRestored) {
  SwitchDrive drive(win_ini());
  const DosBox dosbox(drive);
  const testkit::Outcome switched = drive.dswstrt({"/2P"});
  ASSERT_EQ(switched.status, 0) << switched.err;
  ASSERT_EQ(drive.switched(), "");

  const testkit::Outcome run =
      testkit::run({.program = "/usr/bin/dosbox", .args = {"-conf", dosbox.conf().string()}, .env = dosbox.environment(drive), .cwd = drive.root()}, kLimit);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(testkit::read_file(drive.host("RESULT.TXT")), drive.content("WIN.INI", 2));
}

TEST_F(DosBoxTest, TheHandOverThroughRebootComStartsItOnTheRestoredDrive) {
  SwitchDrive drive(win_ini({"rebootto2=1", "rebootpromptto2=0"}));
  const DosBox dosbox(drive);
  fs::copy_file(DOSBOX_REBOOT_PATH, drive.data("REBOOT.COM"));

  // DOSBox takes the starter's place, so the run ends when DOSBox has.
  const testkit::Outcome run =
      testkit::run({.program = DSWSTRT_PATH, .args = {"/2P"}, .env = dosbox.environment(drive), .cwd = drive.root()}, kLimit);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(testkit::read_file(drive.host("RESULT.TXT")), drive.content("WIN.INI", 2)) << run.out << run.err;
  EXPECT_EQ(drive.setting("SWD_CURRENT"), "2");
}

TEST_F(DosBoxTest, RebootComWithoutDosBoxOrItsConfigurationSaysSoWithStatusOne) {
  SwitchDrive drive(win_ini());
  const DosBox dosbox(drive);
  struct Case {
    std::string setting, said;
  } cases[] = {
      {"SWD_DOSBOX=swd-no-such-dosbox -fullscreen", "DOSBox not found: there is no command 'swd-no-such-dosbox'"},
      {"SWD_DOSBOX_CONF=" + drive.host("NONE.CONF").string(), "cannot read the DOSBox configuration file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    std::vector<std::string> env = dosbox.environment(drive);
    const std::string name = c.setting.substr(0, c.setting.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
    env.push_back(c.setting);
    const testkit::Outcome run = testkit::run({.program = DOSBOX_REBOOT_PATH, .args = {}, .env = env, .cwd = drive.root()}, kLimit);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(drive.host("RESULT.TXT"))) << "DOSBox ran";
  }
}

}  // namespace
