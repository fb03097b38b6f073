// The starter in a real terminal (tmux, 80 by 25) on a fresh copy of the demo
// drive: a switch picked on the selection screen behind the password dialog,
// with the screen left clear at the end.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "demo_support.h"
#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;

bool unzip_tests_clean(const fs::path& archive) {
  return testkit::run({.program = "unzip", .args = {"-tq", archive.string()}}).status == 0;
}

TEST(DemoTerminal, SwitchToThePasswordProtectedCompressedConfiguration) {
  demo::DriveCopy drive;
  TmuxSession tmux({(testkit::bin_dir() / "DSWSTRT").string()}, demo::demo_variables(drive),
                   drive.root().string());
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for("2. Games night")) << tmux.capture();
  tmux.type("2");
  ASSERT_TRUE(tmux.wait_for("Password Check")) << tmux.capture();
  tmux.type("demo");
  ASSERT_TRUE(tmux.wait_for("****")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_exit(std::chrono::seconds(30))) << tmux.capture();
  EXPECT_EQ(tmux.exit_status(), 0) << tmux.capture();
  // The starter's clear screen at the end takes the archivers' lines with it.
  const std::string screen = tmux.capture();
  EXPECT_EQ(screen.find("adding:"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("inflating:"), std::string::npos) << screen;

  EXPECT_TRUE(testkit::read_file(drive.host("C:\\WINDOWS\\WIN.INI")).value_or("").starts_with("; WIN.INI of configuration 2,"));
  EXPECT_TRUE(testkit::read_file(drive.host("C:\\WINDOWS\\PROGMAN.INI")).value_or("").find("GAMES.GRP") != std::string::npos);
  EXPECT_EQ(demo::ini_value(drive.host("C:\\SWAPDESK\\KTOSWD.INI"), "Swapdesk_Setup", "SWD_CURRENT"), "2");
  // Configuration 1 was saved and packed; configuration 2 was unpacked and is held
  // as its archive alone again.
  for (const std::string n : {"1", "2"}) {
    const std::string dir = "C:\\SWAPDESK\\SWD" + n;
    EXPECT_TRUE(unzip_tests_clean(drive.host(dir + "\\SWD" + n + ".ZIP"))) << dir;
    EXPECT_EQ(std::distance(fs::directory_iterator(drive.host(dir)), fs::directory_iterator()), 1) << dir;
  }
  EXPECT_EQ(demo::zip_entries(drive.host("C:\\SWAPDESK\\SWD1\\SWD1.ZIP"))["WIN.INI"],
            testkit::read_file(demo::source_drive() / "WINDOWS" / "WIN.INI"));
}

}  // namespace
