// Support for the tests of the DOS services and of the modules above them: a
// temporary host folder, removed with everything in it when the object goes
// (files and folders are made by paths relative to it, "a/b.ini"), and the error
// code an operation throws.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace dos {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a file (making the folders above it) and returns its host path.
  std::filesystem::path write(const std::string& relative, std::string_view content = "") const;
  // Makes a folder and the folders above it; returns its host path.
  std::filesystem::path make_dir(const std::string& relative) const;
  // The whole content of a file.
  static std::string read(const std::filesystem::path& host);

 private:
  std::filesystem::path path_;
};

// The code of the dos::Error that `operation` throws, 0 when it throws none.
int thrown_code(const std::function<void()>& operation);

}  // namespace dos
