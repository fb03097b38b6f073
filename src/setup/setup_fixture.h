// A temporary DOS drive C: with C:\WINDOWS and C:\SWAPDESK, and swdsetup's
// context on it, for the tool's tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/runtime.h"
#include "dos/environment.h"
#include "dos/filesystem.h"
#include "dos/process.h"
#include "forms/line_backend.h"
#include "forms/ui.h"
#include "setup/setup.h"

namespace setup {

class SetupDrive {
 public:
  SetupDrive();
  ~SetupDrive();

  // Runs one swdsetup command line; `input` is its standard input.
  int run(const std::vector<std::string>& args, const std::string& input = "");
  std::string out() const { return out_.str(); }
  std::string err() const { return err_.str(); }

  std::filesystem::path host(const std::string& relative) const { return root_ / relative; }
  void write(const std::string& relative, const std::string& bytes) const;
  std::string read(const std::string& relative) const;

  dos::MapEnvironment env;

 private:
  std::filesystem::path root_;
  std::ostringstream out_, err_;
};

}  // namespace setup
