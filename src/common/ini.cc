#include "common/ini.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <deque>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>

#include "common/ktomod1.h"
#include "common/replacement.h"
#include "common/settings_lines.h"
#include "dos/cp850.h"
#include "dos/error.h"
#include "dos/file.h"

namespace common {

namespace {

constexpr std::size_t kBufferSize = 4096;
// A rewrite writes the whole file at once; large writes keep its system calls few.
constexpr std::size_t kWriteBufferSize = 1 << 16;

// The parsed lines of the settings files read or written last, each with the
// identity its file had then. A file whose identity is unchanged holds these very
// lines, so a lookup or a rewrite takes them instead of reading the file again.
// Kept per host path: a new version of a file replaces the old one's lines.
class LineCache {
 public:
  const SettingsLines* find(const std::filesystem::path& host, const dos::FileIdentity& id) const {
    for (const Entry& e : entries_)
      if (e.host == host) return e.id == id ? &e.lines : nullptr;
    return nullptr;
  }

  // Hands the lines over to a rewrite, which changes them: they are no longer kept.
  std::optional<SettingsLines> take(const std::filesystem::path& host, const dos::FileIdentity& id) {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.host == host; });
    if (it == entries_.end() || !(it->id == id)) return std::nullopt;
    SettingsLines lines = std::move(it->lines);
    entries_.erase(it);
    return lines;
  }

  // Keeps the lines as the newest entry. The older entries go, oldest first,
  // while there are more than kEntries or they hold more than kBudget bytes: a
  // file list of tens of thousands of lines stays only while it is the newest.
  void store(const std::filesystem::path& host, const dos::FileIdentity& id, SettingsLines lines) {
    std::erase_if(entries_, [&](const Entry& e) { return e.host == host; });
    lines.shrink();
    entries_.push_front({host, id, std::move(lines)});
    std::size_t older = 0;
    for (std::size_t i = 1; i < entries_.size(); ++i) older += entries_[i].lines.bytes();
    while (entries_.size() > kEntries || (entries_.size() > 1 && older > kBudget)) {
      older -= entries_.back().lines.bytes();
      entries_.pop_back();
    }
  }

  void clear() { entries_.clear(); }

 private:
  static constexpr std::size_t kEntries = 8;
  static constexpr std::size_t kBudget = 1 << 20;
  struct Entry {
    std::filesystem::path host;
    dos::FileIdentity id;
    SettingsLines lines;
  };
  std::deque<Entry> entries_;
};

LineCache& line_cache() {
  static LineCache cache;
  return cache;
}

// The lines of a settings file. A file that cannot be opened has no lines; a line
// that cannot be read is reported with the file's path, and then the file counts
// as failed, with no lines.
class SettingsReader {
 public:
  SettingsReader(Runtime& rt, std::string_view path) : rt_(rt), path_(path) {
    open_error_ = ignore_errors([&] { file_.emplace(dos::File::open_read(rt.fs, path)); });
  }
  bool opened() const { return file_.has_value(); }
  int open_error() const { return open_error_; }

  // All lines of the opened file, or nothing when it was not opened or a read failed.
  const SettingsLines* lines() {
    const std::optional<dos::FileIdentity> id = identity();
    if (!id) return nullptr;
    if (const auto* cached = line_cache().find(file_->host_path(), *id)) return cached;
    std::optional<SettingsLines> read = read_lines(*id);
    if (!read) return nullptr;
    line_cache().store(file_->host_path(), *id, std::move(*read));
    return line_cache().find(file_->host_path(), *id);
  }

  // The same lines for a rewrite to change: taken from the cache, which then no
  // longer holds them, or read.
  std::optional<SettingsLines> take_lines() {
    const std::optional<dos::FileIdentity> id = identity();
    if (!id) return std::nullopt;
    if (auto cached = line_cache().take(file_->host_path(), *id)) return cached;
    return read_lines(*id);
  }

 private:
  // The opened file's identity; nothing when it was not opened or cannot tell.
  std::optional<dos::FileIdentity> identity() {
    if (!file_) return std::nullopt;
    std::optional<dos::FileIdentity> id;
    if (int code = ignore_errors([&] { id = file_->identity(); })) report(code);
    return id;
  }

  // The lines of the file with identity `id`; their text takes at most its size.
  std::optional<SettingsLines> read_lines(const dos::FileIdentity& id) {
    SettingsLines lines;
    lines.reserve(static_cast<std::size_t>(std::max<std::int64_t>(id.size, 0)));
    const int code = ignore_errors([&] {
      dos::LineReader reader(*file_, kBufferSize);
      for (std::string line; reader.read_line(line);) lines.add(line);
    });
    if (code == 0) return lines;
    report(code);
    return std::nullopt;
  }

  void report(int code) { ktomod1_file_error(rt_, code, path_); }

  Runtime& rt_;
  std::string_view path_;
  std::optional<dos::File> file_;
  int open_error_ = 0;
};

// The base of a rewrite's temporary name: the settings file's path with its last
// three characters replaced by "new" (the replacement file adds its own suffix).
std::string temp_path(std::string_view path) {
  return std::string(path.substr(0, path.size() - std::min<std::size_t>(path.size(), 3))) + "new";
}

// For a settings file not found as a regular file: 0 where nothing is there,
// 75 where something else stands in its place (a fifo, a folder, a link out of
// the drive), which is neither read nor ever replaced.
int not_found_code(Runtime& rt, std::string_view path) {
  bool absent = true;
  ignore_errors([&] { absent = rt.fs.find(path).absent; });
  return absent ? 0 : dos::kPathFileAccessError;
}

// The lines a rewrite starts from: the file's, or none when there is no file. A
// file that exists but cannot be read is reported and gives nothing: it is never
// replaced.
std::optional<SettingsLines> lines_to_rewrite(Runtime& rt, std::string_view path) {
  SettingsReader in(rt, path);
  if (in.opened()) return in.take_lines();
  const int code = in.open_error() == dos::kFileNotFound ? not_found_code(rt, path) : in.open_error();
  if (code == 0) return SettingsLines();
  ktomod1_file_error(rt, code, path);
  return std::nullopt;
}

// A rewrite that failed: the code and the path the report names.
struct Failure {
  int code;
  std::string path;
};

// Writes `lines` into the temporary file and puts it in the settings file's
// place, remembering the lines under the identity the file has there; a file the
// user may not write is not replaced. On a failure the settings file keeps its
// content.
// Lines read from a file hold no line break, and a value is cut at its first
// one, so only a section or key name can bring one in; the file then reads back
// as other lines than were written and is read again rather than remembered.
std::optional<Failure> rewrite(Runtime& rt, std::string_view path, SettingsLines lines, bool whole_lines) {
  bool writable = false;
  int code = ignore_errors([&] { writable = rt.fs.writable(path); });
  if (code == 0 && !writable) code = dos::kPermissionDenied;
  if (code != 0) return Failure{code, std::string(path)};
  ReplacementFile temp(rt.fs, temp_path(path));
  code = ignore_errors([&] {
    temp.create();
    dos::LineWriter out(temp.file(), kWriteBufferSize);
    for (std::size_t i = 0; i < lines.size(); ++i) out.write_line(lines.line(i));
    out.flush();
  });
  if (code != 0) return Failure{code, temp.path()};
  code = ignore_errors([&] { temp.commit(path); });
  if (code != 0) return Failure{code, std::string(path)};
  std::optional<dos::FileStatus> now;
  if (whole_lines && ignore_errors([&] { now = rt.fs.status(path); }) == 0 && now)
    line_cache().store(now->host, now->identity, std::move(lines));
  return std::nullopt;
}

void report(Runtime& rt, const std::optional<Failure>& failure) {
  if (failure) ktomod1_file_error(rt, failure->code, failure->path);
}

std::int16_t to_int16(double value) {
  constexpr double kLow = std::numeric_limits<std::int16_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int16_t>::max();
  return static_cast<std::int16_t>(std::clamp(round_half_even(value), kLow, kHigh));
}

}  // namespace

// The held file: its path, and its lines since the first held write that has not
// been put in place yet.
struct HeldLines {
  std::string path;
  std::optional<std::filesystem::path> host;
  std::optional<SettingsLines> lines;

  // Whether `other` names the held file, spelt in any way. Only a path whose
  // file name is the held one's, upper-cased, is looked up on the host: the
  // settings files a save reads meanwhile cost no look-up more.
  bool holds(Runtime& rt, std::string_view other) const {
    if (other == path) return true;
    if (!host || dos::upper(file_name(other)) != dos::upper(file_name(path))) return false;
    std::filesystem::path other_host;
    return ignore_errors([&] { other_host = rt.fs.host_path(other); }) == 0 && other_host == *host;
  }

  static std::string_view file_name(std::string_view dos_path) {
    return dos_path.substr(dos_path.find_last_of("\\/:") + 1);
  }

  void write(Runtime& rt, std::string_view section, std::string_view key, std::string_view value) {
    if (!lines) lines = lines_to_rewrite(rt, path);
    if (lines) lines->set(section, key, value);
  }

  std::optional<Failure> put_in_place(Runtime& rt) {
    if (!lines) return std::nullopt;
    SettingsLines written = std::move(*lines);
    lines.reset();
    return rewrite(rt, path, std::move(written), true);
  }
};

namespace {

HeldLines* held_file(Runtime& rt, std::string_view path) {
  return rt.ini.held && rt.ini.held->holds(rt, path) ? rt.ini.held : nullptr;
}

// The lines kept for the file when the identity the file system gives for it now,
// without opening it, is the one they were kept under.
const SettingsLines* kept_lines(Runtime& rt, std::string_view path) {
  std::optional<dos::FileStatus> now;
  if (ignore_errors([&] { now = rt.fs.status(path); }) != 0 || !now) return nullptr;
  return line_cache().find(now->host, now->identity);
}

// The scan of lookups: `find` runs on the held lines when the file has held
// writes, else on the lines kept or read now; not at all when it cannot be read.
template <typename Find>
void scan_lines(Runtime& rt, std::string_view path, Find find) {
  if (const HeldLines* held = held_file(rt, path); held && held->lines) return find(*held->lines);
  if (const SettingsLines* kept = kept_lines(rt, path)) return find(*kept);
  SettingsReader in(rt, path);
  if (const SettingsLines* lines = in.lines()) find(*lines);
}

std::optional<std::string> find_value(Runtime& rt, std::string_view section, std::string_view key,
                                      std::string_view path) {
  std::optional<std::string> value;
  scan_lines(rt, path, [&](const SettingsLines& lines) { value = lines.value(section, key); });
  return value;
}

}  // namespace

std::int64_t ini_read_ini(Runtime& rt, std::string_view section, std::string_view key,
                          std::string_view path) {
  rt.ini.value_buffer.clear();
  std::string value;
  ignore_errors([&] { value = find_value(rt, section, key, path).value_or(std::string()); });
  const std::size_t kept = std::min(value.size(), rt.flavor.ini_value_limit.value_or(value.size()));
  rt.ini.value_buffer.assign(value, 0, kept);
  return static_cast<std::int64_t>(value.size());
}

void ini_write_ini(Runtime& rt, std::string_view section, std::string_view key,
                   std::string_view value, std::string_view path) {
  rt.ini.value_buffer.clear();
  // A key line holds one line of text; a value never splits the file into more lines.
  value = value.substr(0, value.find_first_of("\r\n"));
  ignore_errors([&] {
    const bool whole_lines = (std::string(section) + std::string(key)).find_first_of("\r\n") == std::string::npos;
    HeldLines* held = held_file(rt, path);
    if (held && whole_lines) return held->write(rt, section, key, value);
    // The write goes to the file itself, which must first hold the held writes.
    if (held) report(rt, held->put_in_place(rt));
    std::optional<SettingsLines> lines = lines_to_rewrite(rt, path);
    if (!lines) return;
    lines->set(section, key, value);
    report(rt, rewrite(rt, path, std::move(*lines), whole_lines));
  });
}

HeldSettingsFile::HeldSettingsFile(Runtime& rt, std::string_view path) : rt_(rt), held_(new HeldLines) {
  ini_put_held_in_place(rt);
  held_->path = path;
  ignore_errors([&] { held_->host = rt.fs.host_path(path); });
  rt.ini.held = held_.get();
}

HeldSettingsFile::~HeldSettingsFile() {
  if (rt_.ini.held != held_.get()) return;
  rt_.ini.held = nullptr;
  try {
    held_->put_in_place(rt_);
  } catch (...) {
    // Nothing can be reported from here; the file keeps its last content.
  }
}

void HeldSettingsFile::finish() {
  if (rt_.ini.held != held_.get()) return;
  rt_.ini.held = nullptr;
  report(rt_, held_->put_in_place(rt_));
}

int ini_unreadable_code(Runtime& rt, std::string_view path) {
  const int code = ignore_errors([&] {
    dos::File file = dos::File::open_read(rt.fs, path);
    char buffer[kBufferSize];
    while (file.read(buffer, sizeof buffer) > 0) {
    }
  });
  return code == dos::kFileNotFound ? not_found_code(rt, path) : code;
}

void ini_forget_kept_lines() { line_cache().clear(); }

void ini_put_held_in_place(Runtime& rt) {
  if (rt.ini.held) report(rt, rt.ini.held->put_in_place(rt));
}

std::string ini_getini_str(Runtime& rt, std::string_view section, std::string_view key,
                           std::string_view path) {
  Trap trap(rt, "ini_getini_str");
  std::string result;
  if (!trap.step(1, [&] { rt.ini.value_length = ini_read_ini(rt, section, key, path); })) {
    return result;
  }
  trap.step(2, [&] { result = rt.ini.value_buffer; });
  return result;
}

std::vector<std::string> ini_getini_whole_keys(Runtime& rt, std::string_view section,
                                               std::span<const std::string> keys, std::string_view path) {
  Trap trap(rt, "ini_getini_str");
  std::vector<std::string> values(keys.size());
  trap.step(1, [&] {
    scan_lines(rt, path, [&](const SettingsLines& lines) {
      for (std::size_t i = 0; i < keys.size(); ++i) values[i] = lines.value(section, keys[i]).value_or(std::string());
    });
  });
  rt.ini.value_buffer = values.empty() ? std::string() : values.back();
  rt.ini.value_length = static_cast<std::int64_t>(rt.ini.value_buffer.size());
  return values;
}

std::string ini_getini_whole(Runtime& rt, std::string_view section, std::string_view key,
                             std::string_view path) {
  return std::move(ini_getini_whole_keys(rt, section, std::array{std::string(key)}, path).front());
}

std::int16_t ini_getini_val(Runtime& rt, std::string_view section, std::string_view key,
                            std::int16_t default_value, std::string_view path) {
  Trap trap(rt, "ini_getini_val");
  std::int16_t result = default_value;
  if (!trap.step(1, [&] { rt.ini.value_length = ini_read_ini(rt, section, key, path); })) {
    return result;
  }
  trap.step(2, [&] {
    if (rt.ini.value_length > 0) result = to_int16(read_number(rt.ini.value_buffer));
  });
  return result;
}

void ini_writeini_val(Runtime& rt, std::string_view section, std::string_view key,
                      std::string_view value, std::string_view path) {
  Trap trap(rt, "ini_writeini_val");
  trap.step(1, [&] { ini_write_ini(rt, section, key, value, path); });
}

double read_number(std::string_view raw) {
  std::string text;
  for (const char c : raw) {
    if (c != ' ' && c != '\t' && c != '\n') text += c;
  }
  if (text.empty()) return 0;
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > from;
  };
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  const std::size_t start = i;
  bool any = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    any = digits() || any;
  }
  if (!any) return 0;
  std::size_t end = i;
  bool small = false;  // a negative exponent: out of range means too small, not too large
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
    if (digits()) {
      end = i;
      small = exponent_negative;
    }
  }
  double value = 0;
  if (std::from_chars(text.data() + start, text.data() + end, value).ec == std::errc::result_out_of_range) {
    value = small ? 0.0 : std::numeric_limits<double>::infinity();
  }
  return negative ? -value : value;
}

double round_half_even(double value) { return std::nearbyint(value); }

}  // namespace common
