// What the fuzz targets share: a temporary DOS drive C: and a runtime on it whose
// message boxes take their default answers (no terminal, no input).
#pragma once

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "common/runtime.h"
#include "dos/environment.h"
#include "dos/filesystem.h"
#include "dos/process.h"
#include "forms/line_backend.h"
#include "forms/ui.h"

namespace fuzz {

class FuzzDrive {
 public:
  explicit FuzzDrive(common::Flavor flavor);
  ~FuzzDrive();
  const std::filesystem::path& root() const { return root_; }
  common::Runtime& rt() { return *rt_; }
  void write(const std::string& name, std::string_view bytes) const;
  std::string read(const std::string& name) const;

 private:
  std::filesystem::path root_;
  dos::MapEnvironment env_;
  std::istringstream in_;
  std::ostringstream out_, err_;
  std::unique_ptr<dos::FileSystem> fs_;
  std::unique_ptr<forms::Ui> ui_;
  dos::HostCommandRunner runner_;
  std::unique_ptr<common::Runtime> rt_;
};

}  // namespace fuzz
