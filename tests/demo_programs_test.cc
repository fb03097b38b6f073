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
