#include "common/replacement.h"

#include "common/ktomod1.h"
#include "dos/error.h"

namespace common {

ReplacementFile::~ReplacementFile() {
  if (!file_ || committed_) return;
  file_.reset();
  ignore_errors([&] {
    if (rt_.fs.file_exists(path_)) rt_.fs.remove_file(path_);
  });
}

dos::File& ReplacementFile::create() {
  constexpr int kFileAlreadyExists = 58;
  try {
    file_.emplace(dos::File::create_new(rt_.fs, path_));
  } catch (const dos::Error& e) {
    if (e.code() != kFileAlreadyExists) throw;
    rt_.fs.remove_file(path_);  // left behind by a program that was killed
    file_.emplace(dos::File::create_new(rt_.fs, path_));
  }
  return *file_;
}

void ReplacementFile::commit(std::string_view target) {
  file_->close();
  rt_.fs.replace_file(path_, target);
  committed_ = true;
}

}  // namespace common
