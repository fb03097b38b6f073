/*
 * Builds a throwaway C: drive in a fresh temporary directory, wires a runtime to it over in-memory
 * streams, and deletes the tree on destruction.
 */
#include "fuzz/fuzz_support.h"

#include <stdlib.h>

#include <fstream>

namespace fuzz {

FuzzDrive::FuzzDrive(common::Flavor flavor) {
  char name[] = "/tmp/swd-fuzz-XXXXXX";
  root_ = mkdtemp(name);
  env_.set("SWD_DRIVE_C", root_.string());
  fs_ = std::make_unique<dos::FileSystem>(env_, root_);
  ui_ = std::make_unique<forms::Ui>(std::make_unique<forms::LineBackend>(in_, out_, err_));
  // Dereferences fs_ and ui_, so both must be built first; declared last, rt_ is also destroyed
  // before them.
  rt_ = std::make_unique<common::Runtime>(*fs_, *ui_, runner_, flavor);
}

FuzzDrive::~FuzzDrive() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(root_, ignored);
}

void FuzzDrive::write(const std::string& name, std::string_view bytes) const {
  std::ofstream(root_ / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string FuzzDrive::read(const std::string& name) const {
  std::ifstream in(root_ / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace fuzz
