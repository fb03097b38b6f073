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

ReplacementFile::ReplacementFile(Runtime& rt, std::string_view target, dos::FoundPath found,
                                 std::string_view suffix)
    : rt_(rt), path_(std::string(target) + std::string(suffix)) {
  std::filesystem::path host = found.host;
  host += std::string(suffix);
  beside_.emplace(Beside{std::move(found), std::move(host)});
}

dos::File& ReplacementFile::create() {
  constexpr int kFileAlreadyExists = 58;
  const auto make = [&] {
    return beside_ ? dos::File::create_new_host(rt_.fs, beside_->host) : dos::File::create_new(rt_.fs, path_);
  };
  try {
    file_.emplace(make());
  } catch (const dos::Error& e) {
    if (e.code() != kFileAlreadyExists) throw;
    rt_.fs.remove_file(path_);  // left behind by a program that was killed
    file_.emplace(make());
  }
  return *file_;
}

void ReplacementFile::commit(std::string_view target) {
  file_->close();
  rt_.fs.replace_file(path_, target);
  committed_ = true;
}

void ReplacementFile::commit() {
  file_->close();
  rt_.fs.replace_file(beside_->host, beside_->target);
  committed_ = true;
}

}  // namespace common
