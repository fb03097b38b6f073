// For the tests of the shared modules: a temporary host folder mapped as drive C:
// (its root current) and a runtime on it whose message boxes take their answers
// from the keys queued on `keys`, which also keeps the screen each answer was
// given on. Files are named by their DOS names under C:\.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "common/runtime.h"
#include "dos/environment.h"
#include "dos/filesystem.h"
#include "dos/process.h"
#include "forms/scripted_backend.h"
#include "forms/ui.h"

namespace common {

// The shared modules start no programs.
class NoCommands : public dos::CommandRunner {
 public:
  int run(const dos::Command&) override {
    ADD_FAILURE() << "a command was run";
    return 0;
  }
};

// The scripted keys, keeping the screen as it stood whenever an event was taken.
class RecordingBackend : public forms::ScriptedBackend {
 public:
  forms::Event next_event() override {
    screens.push_back(snapshot_text());
    return ScriptedBackend::next_event();
  }
  // Whether the last screen answered shows `text`.
  bool last_shows(std::string_view text) const {
    return !screens.empty() && screens.back().find(text) != std::string::npos;
  }
  std::vector<std::string> screens;
};

inline std::filesystem::path make_temp_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "swd_common_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// The name of this process's first temporary file of `base` (replacement.h).
inline std::string first_temp_name(std::string_view base) {
  return std::string(base) + "." + std::to_string(::getpid()) + ".0";
}

class TestDrive {
 public:
  explicit TestDrive(Flavor flavor)
      : root(make_temp_folder()),
        env({{"SWD_DRIVE_C", root.string()}}),
        fs(env, root),
        keys(new RecordingBackend),
        ui(std::unique_ptr<forms::Backend>(keys)),
        rt(fs, ui, runner, flavor) {}
  ~TestDrive() {
    std::error_code ignored;
    std::filesystem::permissions(root, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root, ignored);
  }

  std::filesystem::path host(std::string_view name) const { return root / std::string(name); }
  void put(std::string_view name, std::string_view bytes) const {
    std::ofstream(host(name), std::ios::binary) << bytes;
  }
  std::string get(std::string_view name) const {
    std::ifstream in(host(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(std::string_view name) const { return std::filesystem::exists(host(name)); }
  // The file's lstat(2); a missing file fails the test.
  struct stat stat(std::string_view name) const {
    struct stat st {};
    EXPECT_EQ(::lstat(host(name).c_str(), &st), 0) << name;
    return st;
  }
  mode_t mode(std::string_view name) const { return stat(name).st_mode & 07777; }
  void set_mtime(std::string_view name, const timespec& mtime) const {
    const timespec times[2] = {mtime, mtime};
    EXPECT_EQ(::utimensat(AT_FDCWD, host(name).c_str(), times, 0), 0) << name;
  }
  // The names in C:\ that begin with `prefix`: temporary files of that base.
  std::vector<std::string> names_beginning(std::string_view prefix) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root))
      if (entry.path().filename().string().starts_with(prefix)) names.push_back(entry.path().filename().string());
    return names;
  }

  const std::filesystem::path root;
  dos::MapEnvironment env;
  dos::FileSystem fs;
  RecordingBackend* keys;  // owned by ui
  forms::Ui ui;
  NoCommands runner;
  Runtime rt;
};

}  // namespace common
