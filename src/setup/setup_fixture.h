// For swdsetup's tests: a temporary drive C: with C:\WINDOWS (WIN.INI and
// SYSTEM.INI) and C:\SWAPDESK, SWDWINPATH and SWDPATH set to those two, and runs
// of swdsetup command lines on it, in process.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "testing/temp_drive.h"

namespace setup {

class SetupDrive : public testkit::TempDrive {
 public:
  SetupDrive();

  // Runs one swdsetup command line; `input` is its standard input.
  int run(const std::vector<std::string>& args, const std::string& input = "");
  std::string out() const { return out_.str(); }
  std::string err() const { return err_.str(); }

 private:
  std::ostringstream out_, err_;
};

}  // namespace setup
