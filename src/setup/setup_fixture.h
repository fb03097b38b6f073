// For swdsetup's tests: a temporary drive C: with C:\WINDOWS (WIN.INI and
// SYSTEM.INI) and C:\SWAPDESK, SWDWINPATH and SWDPATH set to those two, and runs
// of swdsetup command lines on it, in process.
#pragma once

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dos/filesystem.h"
#include "testing/temp_drive.h"

namespace setup {

class SetupDrive : public testkit::TempDrive {
 public:
  SetupDrive();

  // Runs one swdsetup command line; `input` is its standard input.
  int run(const std::vector<std::string>& args, const std::string& input = "");
  // The fault hook of the drive's file system in the runs that follow.
  void set_fault_hook(dos::FaultHook hook) { fault_hook_ = std::move(hook); }
  std::string out() const { return out_.str(); }
  std::string err() const { return err_.str(); }

  // Every file and folder of the drive with its bytes (none for a folder) and
  // modification time, to show that a command changed nothing.
  std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> state() const;

 private:
  std::ostringstream out_, err_;
  dos::FaultHook fault_hook_;
};

}  // namespace setup
