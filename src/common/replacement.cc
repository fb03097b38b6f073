#include "common/replacement.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "common/catalog.h"
#include "common/ktomod1.h"
#include "common/own_files.h"
#include "dos/cp850.h"
#include "dos/error.h"
#include "dos/first_free.h"

namespace common {

namespace {

// Names tried before giving up: only a folder full of leftovers of this
// process id takes more than the first.
constexpr int kMostNames = 1000;

std::string writer_suffix(int n) { return "." + std::to_string(::getpid()) + "." + std::to_string(n); }

bool all_digits(std::string_view text) {
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `stem` is the base of a temporary file of one of the settings files
// these programs write ("KTOSWD.new" of KTOSWD.INI): the data directory's own
// (own_files.h) and the user record. Other names of that shape are the user's.
bool own_settings_stem(std::string_view stem) {
  constexpr std::string_view kStem = ".new";
  if (!stem.ends_with(kStem)) return false;
  const std::string file = std::string(stem.substr(0, stem.size() - kStem.size())) + ".INI";
  return own_name(file) || dos::upper(file) == catalog::kUserFile;
}

// The writer's process id in the host name of a temporary file of one of these
// programs' settings files or of a copy (a hidden name ending in
// kCopyTempSuffix), each followed by the writer's suffix; nothing for any other name.
std::optional<pid_t> temp_writer(std::string_view name) {
  const std::size_t n_dot = name.rfind('.');
  if (n_dot == std::string_view::npos || n_dot == 0 || !all_digits(name.substr(n_dot + 1))) return std::nullopt;
  const std::size_t pid_dot = name.rfind('.', n_dot - 1);
  if (pid_dot == std::string_view::npos) return std::nullopt;
  const std::string_view pid = name.substr(pid_dot + 1, n_dot - pid_dot - 1);
  const std::string_view stem = name.substr(0, pid_dot);
  const bool settings = own_settings_stem(stem);
  const bool copy = stem.size() > kCopyTempSuffix.size() + 1 && stem.front() == '.' && stem.ends_with(kCopyTempSuffix);
  if (!all_digits(pid) || (!settings && !copy)) return std::nullopt;
  return static_cast<pid_t>(std::stol(std::string(pid)));
}

bool runs(pid_t pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM; }

// The DOS path of the hidden file beside `target`: "." + its name + suffix.
std::string hidden_beside(std::string_view target, std::string_view suffix) {
  const std::size_t name = target.find_last_of(":\\") + 1;
  return std::string(target.substr(0, name)) + "." + std::string(target.substr(name)) + std::string(suffix);
}

}  // namespace

void remove_dead_writers_files(dos::FileSystem& fs, std::string_view dir) {
  std::filesystem::path host;
  if (ignore_errors([&] { host = fs.host_path(dir); }) != 0) return;
  DIR* folder = ::opendir(host.c_str());
  if (folder == nullptr) return;
  std::vector<std::string> left;
  while (const dirent* e = ::readdir(folder)) {
    const std::optional<pid_t> writer = temp_writer(e->d_name);
    if (writer && !runs(*writer)) left.emplace_back(e->d_name);
  }
  ::closedir(folder);
  for (const std::string& name : left) {
    const std::filesystem::path path = host / name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::unlink(path.c_str()) != 0) continue;
    fs.note_removed(path);
  }
}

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
