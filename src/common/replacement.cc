#include "common/replacement.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/ktomod1.h"
#include "dos/error.h"
#include "dos/first_free.h"

namespace common {

namespace {

// Names tried before giving up: only a folder full of leftovers of this
// process id takes more than the first.
constexpr int kMostNames = 1000;

std::string writer_suffix(int n) { return "." + std::to_string(::getpid()) + "." + std::to_string(n); }

// The DOS path of the hidden file beside `target`: "." + its name + suffix.
std::string hidden_beside(std::string_view target, std::string_view suffix) {
  const std::size_t name = target.find_last_of(":\\") + 1;
  return std::string(target.substr(0, name)) + "." + std::string(target.substr(name)) + std::string(suffix);
}

}  // namespace

ReplacementFile::~ReplacementFile() {
  if (!file_ || committed_) return;
  file_.reset();
  // A hidden file is no ordinary file: it is removed without asking.
  ignore_errors([&] {
    if (beside_ || fs_.file_exists(path_)) fs_.remove_file(path_);
  });
}

ReplacementFile::ReplacementFile(dos::FileSystem& fs, std::string_view target, dos::FoundPath found,
                                 std::string_view suffix)
    : fs_(fs), base_(hidden_beside(target, suffix)), path_(base_) {
  std::filesystem::path base = found.host.parent_path() / ("." + found.host.filename().string());
  base += std::string(suffix);
  beside_.emplace(Beside{std::move(found), std::move(base)});
}

dos::File& ReplacementFile::create() {
  file_.emplace(dos::create_at_first_free(fs_, kMostNames, [&](int n) {
    const std::string suffix = writer_suffix(n);
    path_ = base_ + suffix;
    if (beside_) {
      host_ = beside_->base;
      host_ += suffix;
    } else {
      host_ = fs_.find(path_).host;
    }
    return host_;
  }));
  return *file_;
}

void ReplacementFile::take_over(const dos::FoundPath& target) {
  struct stat st;
  const bool replaces = target.stat(st) && S_ISREG(st.st_mode);
  if (replaces && ::geteuid() == 0) {
    const dos::FileAttributes now = file_->attributes();
    if (now.owner != st.st_uid || now.group != st.st_gid) file_->set_owner(st.st_uid, st.st_gid);
  }
  if (source_) {
    file_->set_mode(source_->mode);
    file_->set_mtime(source_->mtime);
  } else if (replaces) {
    file_->set_mode(st.st_mode);
  }
}

void ReplacementFile::commit(std::string_view target) { put_in_place(fs_.find(target)); }

void ReplacementFile::commit() { put_in_place(beside_->target); }

// The file created is renamed where it was made, over the target as one look-up
// found it.
void ReplacementFile::put_in_place(const dos::FoundPath& target) {
  take_over(target);
  file_->close();
  fs_.replace_file(host_, target);
  committed_ = true;
}

}  // namespace common
