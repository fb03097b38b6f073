// For the demo tests: the demo drive in the source tree, a fresh copy of it in a
// temporary folder, and plain readers of its files (settings keys, archive entries,
// group files) that share no code with the programs under test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/child.h"
#include "testing/temp_drive.h"

namespace demo {

// demo/drive in the source tree: the root of drive C:.
std::filesystem::path source_drive();

// A temporary folder holding a fresh copy of the demo drive (modes kept) in its
// folder "c", removed with the object.
class DriveCopy {
 public:
  DriveCopy();
  const std::filesystem::path& root() const { return root_; }
  // The host path of a DOS path on drive C: spelt as on the demo drive ("C:\WINDOWS\WIN.INI").
  std::filesystem::path host(std::string_view dos_path) const;

 private:
  testkit::TempDrive top_;
  std::filesystem::path root_;
};

// The variables of the demo ("NAME=value"): SWD_DRIVE_C on the copy, SWDWINPATH
// C:\WINDOWS, SWDPATH C:\SWAPDESK, SWDUSER DEMO.
std::vector<std::string> demo_variables(const DriveCopy& drive);

// The host's environment without its SWD variables, and the demo's variables.
std::vector<std::string> demo_environment(const DriveCopy& drive);

// Runs a built program without a terminal at the root of the drive copy, with the
// demo environment and `input` as its standard input.
testkit::Outcome run_program(const DriveCopy& drive, const std::string& program,
                    const std::vector<std::string>& args, const std::string& input);

// The value of a key in a section of a settings file; names compare without case.
std::optional<std::string> ini_value(const std::filesystem::path& file, std::string_view section,
                                     std::string_view key);

// Entry name -> data of every entry of a ZIP archive; empty when it cannot be read.
std::map<std::string, std::string> zip_entries(const std::filesystem::path& archive);

// What is wrong with a Program Manager group file whose title should be `title`:
// empty when it starts with "PMCC", its 16-bit little-endian words add up to 0 and
// the title offset at byte 22 leads to the NUL-ended title.
std::string group_file_fault(const std::string& bytes, const std::string& title);

}  // namespace demo
