#include "common/replacement.h"

#include <unistd.h>

#include "common/ktomod1.h"
#include "dos/error.h"

namespace common {

namespace {

constexpr int kFileAlreadyExists = 58;
// Names tried before giving up: only a folder full of leftovers of this
// process id takes more than the first.
constexpr int kMostNames = 1000;

std::string writer_suffix(int n) { return "." + std::to_string(::getpid()) + "." + std::to_string(n); }

}  // namespace

ReplacementFile::~ReplacementFile() {
  if (!file_ || committed_) return;
  file_.reset();
  ignore_errors([&] {
    if (rt_.fs.file_exists(path_)) rt_.fs.remove_file(path_);
  });
}

ReplacementFile::ReplacementFile(Runtime& rt, std::string_view target, dos::FoundPath found,
                                 std::string_view suffix)
    : rt_(rt), base_(std::string(target) + std::string(suffix)), path_(base_) {
  std::filesystem::path base = found.host;
  base += std::string(suffix);
  beside_.emplace(Beside{std::move(found), std::move(base), {}});
}

dos::File& ReplacementFile::create() {
  for (int n = 0;; ++n) {
    const std::string suffix = writer_suffix(n);
    path_ = base_ + suffix;
    try {
      if (beside_) {
        beside_->host = beside_->base;
        beside_->host += suffix;
        file_.emplace(dos::File::create_new_host(rt_.fs, beside_->host));
      } else {
        file_.emplace(dos::File::create_new(rt_.fs, path_));
      }
      return *file_;
    } catch (const dos::Error& e) {
      if (e.code() != kFileAlreadyExists || n + 1 == kMostNames) throw;
    }
  }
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
