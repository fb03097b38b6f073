// Fuzzes the starter's command string: one whole run of main_main in line mode
// with no input, on a drive with configurations 1 (current) and 2, for an
// arbitrary command tail. Property: no crash and no hang; the run ends with
// status 0 or 1 and hands over to nothing; the main settings file stays whole.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dos/environment.h"
#include "dos/process.h"
#include "testing/program_run.h"
#include "testing/temp_drive.h"
#include "starter/main.h"
#include "starter/starter_state.h"

namespace {

const std::string kSettings = "[Swapdesk_Setup]\r\nActive1=-1\r\nActive2=-1\r\nSWD_CURRENT=1\r\n";

void check(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "property broken: %s\n", what);
    abort();
  }
}

void lay_out(const testkit::TempDrive& drive) {
  for (const char* dir : {"WINDOWS", "SWD/SWD1", "SWD/SWD2"}) std::filesystem::create_directories(drive.root() / dir);
  drive.write("WINDOWS/WIN.INI", "[windows]\r\n");
  drive.write("SWD/KTOSWD.INI", kSettings);
  drive.write("SWD/INCLGLBL.INI", "[INCLUDE]\r\nNumber=1\r\nP1=C:\\WINDOWS\\WIN.INI\r\n");
  drive.write("SWD/SWD2/WIN.INI", "[windows]\r\nsaved=2\r\n");
  drive.write("SWD/FILES2.INI", "[Copy_Files]\r\nNumber=1\r\nS1=WIN.INI\r\nD1=C:\\WINDOWS\\WIN.INI\r\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testkit::TempDrive drive;
  dos::HostCommandRunner runner;
  testkit::ProgramRun run(drive, common::starter_flavor(), "", &runner);
  lay_out(drive);
  dos::MapEnvironment env({{"SWD_DRIVE_C", drive.root().string()},
                           {"SWDWINPATH", "C:\\WINDOWS"},
                           {"SWDPATH", "C:\\SWD"}});
  starter::Starter s(run.rt());
  const std::string tail(reinterpret_cast<const char*>(data), size);
  const common::ProgramEnd end = starter::run_starter(s, env, tail);
  check(end.status == 0 || end.status == 1, "the status is 0 or 1");
  check(!end.exec, "no reboot is configured");
  const std::string settings = drive.read("SWD/KTOSWD.INI").value_or("");
  check(settings.rfind("[Swapdesk_Setup]\r\nActive1=-1\r\nActive2=-1\r\nSWD_CURRENT=", 0) == 0,
        "the settings file stays whole");
  return 0;
}
