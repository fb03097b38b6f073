#include "common/copy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "common/ktomod1.h"
#include "common/replacement.h"
#include "dos/cp850.h"
#include "dos/error.h"
#include "dos/file.h"

namespace common {

namespace {

constexpr std::size_t kBlockSize = 30000;
constexpr std::size_t kLineBufferSize = 4096;

// Whether a destination names what DOS never gives a file: a name with a
// wildcard, or none at all (a path ending in "\" or ":"). Such a copy fails
// with 64 before anything is written, where the host would make a file of that
// name or a temporary file beside a folder.
bool names_no_file(std::string_view destination) {
  const std::string_view name = destination.substr(destination.find_last_of(":\\") + 1);
  return name.empty() || name.find_first_of("*?") != std::string_view::npos;
}

// Reads exactly n bytes; a source that ends early (it shrank while copied) fails.
void read_block(dos::File& in, char* buffer, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const std::size_t got = in.read(buffer + done, n - done);
    if (got == 0) throw dos::Error(dos::kInputPastEnd);
    done += got;
  }
}

// One copy in progress: the open source, the temporary file beside the
// destination, and the report of the first failure with its path.
class Copier {
 public:
  Copier(Runtime& rt, std::string_view source, std::string_view destination)
      : rt_(rt), source_(source), destination_(destination) {}
  // A fresh destination left unfinished is removed, as a temporary file is.
  ~Copier() {
    if (!fresh_) return;
    fresh_.reset();
    ignore_errors([&] { rt_.fs.remove_file(destination_); });
  }
  Copier(const Copier&) = delete;
  Copier& operator=(const Copier&) = delete;

  // Each step returns 0 or the code of the failure, reported already.
  // The source's size, permission bits and time are taken once, as it is opened.
  int open_source() {
    return on(source_, [&] {
      in_.emplace(dos::File::open_read(rt_.fs, source_, &attributes_));
    });
  }

  // The destination is looked up once, for the write test, the temporary
  // file beside it and the replacement.
  int create_temp(bool over_read_only = false) {
    if (names_no_file(destination_)) return report(dos::kBadFileName, destination_);
    std::optional<dos::FoundPath> found;
    if (int code = on(destination_, [&] { found = rt_.fs.find(destination_); })) return code;
    if (!over_read_only && !rt_.fs.writable(*found)) return report(dos::kPermissionDenied, destination_);
    temp_.emplace(rt_.fs, destination_, std::move(*found), kCopyTempSuffix);
    return on(destination_, [&] { out_ = &temp_->create(); });
  }

  // Creates the destination itself where its name is free, else goes the
  // replacing way.
  int create_fresh() {
    if (names_no_file(destination_)) return report(dos::kBadFileName, destination_);
    const int code = ignore_errors([&] {
      fresh_.emplace(dos::File::create_new(rt_.fs, destination_));
      out_ = &*fresh_;
    });
    if (code == dos::kFileAlreadyExists) return create_temp();
    return code != 0 ? report(code, destination_) : 0;
  }

  int copy_binary() {
    std::int64_t left = attributes_.size;
    // The system copies what it can of the whole file at once; the rest goes
    // through the buffer, block by block, whose reads and writes report the
    // failure that stopped the system.
    left -= static_cast<std::int64_t>(in_->copy_to(*out_, static_cast<std::size_t>(left)));
    std::vector<char> buffer(kBlockSize);
    while (left > 0) {
      const std::size_t n = left >= static_cast<std::int64_t>(kBlockSize) ? kBlockSize
                                                                           : static_cast<std::size_t>(left);
      if (int code = on(source_, [&] { read_block(*in_, buffer.data(), n); })) return code;
      if (int code = on(destination_, [&] { out_->write(buffer.data(), n); })) return code;
      left -= static_cast<std::int64_t>(n);
    }
    return 0;
  }

  int copy_without_group_lines() {
    dos::LineReader reader(*in_, kLineBufferSize);
    dos::LineWriter writer(*out_, kLineBufferSize);
    std::string line;
    for (;;) {
      bool more = false;
      if (int code = on(source_, [&] { more = reader.read_line(line); })) return code;
      if (!more) break;
      if (is_group_line(line)) continue;
      if (int code = on(destination_, [&] { writer.write_line(line); })) return code;
    }
    return on(destination_, [&] { writer.flush(); });
  }

  // Gives the complete file the source's permission bits and modification
  // time and puts it in the destination's place.
  int commit() {
    if (!fresh_) {
      temp_->take_mode_and_time(attributes_);
      return on(destination_, [&] { temp_->commit(); });
    }
    return on(destination_, [&] {
      fresh_->set_mode(attributes_.mode);
      fresh_->set_mtime(attributes_.mtime);
      fresh_->close();
      fresh_.reset();
    });
  }

 private:
  int report(int code, std::string_view path) {
    ktomod1_file_error(rt_, code, path);
    return code;
  }

  // Runs one step; a failure is reported with `path`.
  template <class Step>
  int on(std::string_view path, Step step) {
    try {
      step();
      return 0;
    } catch (...) {
      return report(current_error_code(), path);
    }
  }

  Runtime& rt_;
  std::string_view source_, destination_;
  std::optional<ReplacementFile> temp_;
  std::optional<dos::File> fresh_;  // the destination itself while the copy writes it
  dos::File* out_ = nullptr;        // what the copy writes: the temporary or the fresh file
  std::optional<dos::File> in_;
  dos::FileAttributes attributes_;  // the source's
};

// Run by root, the file about to be moved takes the owner and group of the
// regular file it replaces, as a copy keeps them.
void keep_owner(const dos::FoundPath& from, const struct stat& from_stat, const dos::FoundPath& to) {
  struct stat st;
  if (::geteuid() != 0 || !to.stat(st) || !S_ISREG(st.st_mode)) return;
  if (st.st_uid == from_stat.st_uid && st.st_gid == from_stat.st_gid) return;
  if (::lchown(from.host.c_str(), st.st_uid, st.st_gid) != 0) dos::throw_errno();
}

// Runs `put` on the source of a move or link and on the destination as found,
// where the source lies on the destination's drive and is an ordinary file whose
// mode the copy would carry whole (`st` its lstat(2)). False, with nothing
// reported, where it is not, or where `put` declines or fails.
template <typename Put>
bool put_plain_source(Runtime& rt, std::string_view source, std::string_view destination, Put put) {
  bool done = false;
  if (names_no_file(destination)) return false;
  ignore_errors([&] {
    if (rt.fs.full_path(source).front() != rt.fs.full_path(destination).front()) return;
    const dos::FoundPath from = rt.fs.find(source);
    struct stat st;
    if (!from.lstat(st) || !S_ISREG(st.st_mode) || (st.st_mode & ~(S_IFMT | 0777)) != 0) return;
    done = put(from, st, rt.fs.find(destination));
  });
  return done;
}

}  // namespace

bool move_file(Runtime& rt, std::string_view source, std::string_view destination) {
  return put_plain_source(rt, source, destination,
                          [&](const dos::FoundPath& from, const struct stat& st, const dos::FoundPath& to) {
                            if (!rt.fs.writable(to)) return false;
                            keep_owner(from, st, to);
                            rt.fs.move_over(from.host, to);
                            return true;
                          });
}

bool link_file(Runtime& rt, std::string_view source, std::string_view destination,
               const std::function<bool(const struct stat&)>& only_if) {
  return put_plain_source(rt, source, destination,
                          [&](const dos::FoundPath& from, const struct stat& st, const dos::FoundPath& to) {
                            if (!to.absent || (only_if && !only_if(st))) return false;
                            rt.fs.link_file(from.host, to);
                            return true;
                          });
}

int copy_file(Runtime& rt, std::string_view source, std::string_view destination, CopyKind kind,
              CopyTarget target) {
  Copier copier(rt, source, destination);
  if (int code = copier.open_source()) return code;
  const int created = target == CopyTarget::Fresh ? copier.create_fresh()
                                                  : copier.create_temp(target == CopyTarget::ReplaceOwn);
  if (created != 0) return created;
  const int code = kind == CopyKind::Binary ? copier.copy_binary() : copier.copy_without_group_lines();
  return code != 0 ? code : copier.commit();
}

bool is_group_line(std::string_view line) {
  return line.size() >= 5 && dos::lower(line.substr(0, 5)) == "group";
}

}  // namespace common
