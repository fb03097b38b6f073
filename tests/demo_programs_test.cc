// The built programs on a fresh copy of the demo drive, without a terminal: the
// reboot configuration's question and hand-over to REBOOT.COM, and the back-out of
// Tweakpad's files.
#include <gtest/gtest.h>

#include "demo_support.h"

namespace {

TEST(DemoPrograms, RebootConfigurationAsksThenHandsOverToRebootCom) {
  demo::DriveCopy drive;
  const testkit::Outcome run = demo::run_program(drive, "DSWSTRT", {"/12P"}, "y\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Do you wish to reboot DOS?"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("REBOOT.COM: the computer would restart now."), std::string::npos) << run.out;
  EXPECT_TRUE(testkit::read_file(drive.host("C:\\WINDOWS\\WIN.INI")).value_or("").starts_with("; WIN.INI of configuration 12,"));
  EXPECT_EQ(demo::ini_value(drive.host("C:\\SWAPDESK\\KTOSWD.INI"), "Swapdesk_Setup", "SWD_CURRENT"), "12");
}

// A File Error passed over with Yes still ends the run with status 1 when the
// switch goes on to the restart: REBOOT.COM runs, and the status tells of it.
TEST(DemoPrograms, ARestartAfterAFailureStillEndsWithStatusOne) {
  demo::DriveCopy drive;
  const std::string list = drive.host("C:\\SWAPDESK\\FILES12.INI").string();
  std::string text = testkit::read_file(list).value();
  const std::size_t d1 = text.find("D1=");
  text.replace(d1, text.find('\r', d1) - d1, "D1=C:\\WINDOWS\\");
  testkit::write_file(list, text);
  const testkit::Outcome run = demo::run_program(drive, "DSWSTRT", {"/12P"}, "y\ny\n");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("File Error"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("REBOOT.COM: the computer would restart now."), std::string::npos) << run.out;
}

TEST(DemoPrograms, BackoutRestoresEveryTweakpadFile) {
  demo::DriveCopy drive;
  const testkit::Outcome run = demo::run_program(drive, "backout", {"C:\\TWPD3"}, "b\n\nx\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Backed out 3 files successfully.  Unable to backout 0 files."), std::string::npos)
      << run.err;
  for (const auto& [backup, target] : {std::pair{"C:\\WINDOWS\\WIN.X01", "C:\\WINDOWS\\WIN.INI"},
                                       {"C:\\WINDOWS\\SYSTEM.X01", "C:\\WINDOWS\\SYSTEM.INI"},
                                       {"C:\\AUTOEXEC.X03", "C:\\AUTOEXEC.BAT"}}) {
    EXPECT_EQ(testkit::read_file(drive.host(target)), testkit::read_file(drive.host(backup))) << target;
  }
}

}  // namespace
