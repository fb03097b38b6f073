#include "archiver/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "archiver/archive_file.h"
#include "archiver/entry_name.h"
#include "archiver/entry_plan.h"
#include "archiver/entry_threads.h"
#include "archiver/failure.h"
#include "archiver/file_list.h"
#include "archiver/pack_entries.h"
#include "archiver/parallel_deflate.h"
#include "archiver/processors.h"
#include "archiver/temp_name.h"
#include "archiver/zip_entries.h"
#include "archiver/zip_writer.h"
#include "dos/cp850.h"
#include "dos/error.h"

namespace archiver {
namespace {

// The normal deflate level, that of zlib's and Info-ZIP's default.
constexpr int kDeflateLevel = 6;

// The extended timestamp extra field ("UT"): a flags byte, then for bit 0 the
// modification time in seconds since 1970 UTC, 4 bytes little-endian, signed.
constexpr zip_uint16_t kExtendedTimestamp = 0x5455;
constexpr zip_uint8_t kHasMtime = 0x01;
constexpr zip_uint16_t kTimestampLength = 5;

// Random temporary names tried before an unpack gives up on a file: only a
// folder full of them takes more than the first.
constexpr int kMostTempNames = 101;


struct ZipFileClose {
  void operator()(zip_file_t* zf) const { zip_fclose(zf); }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileClose>;

std::string dos_text(const dos::Error& e) {
  return dos::error_text(e.code()) + " (" + std::to_string(e.code()) + ")";
}

// Runs one step; the text of its failure, or nothing where it succeeded.
template <typename Step>
std::optional<std::string> failure_of(Step step) {
  try {
    step();
    return std::nullopt;
  } catch (const Failure& f) {
    return f.text;
  } catch (const dos::Error& e) {
    return dos_text(e);
  }
}

// Runs one step; a failure is reported on `err` as "<prefix>: <what failed>" and
// gives false.
template <typename Step>
bool run_reported(std::ostream& err, const std::string& prefix, Step step) {
  const std::optional<std::string> failure = failure_of(step);
  if (failure) err << prefix << ": " << *failure << '\n';
  return !failure;
}

// The directory part of a DOS pattern, with its final "\" or ":" ("C:\SWD1\" of
// "C:\SWD1\*.*", "C:" of "C:*.INI", empty for "*.INI").
std::string dir_part(std::string_view pattern) {
  std::size_t end = pattern.find_last_of("\\:");
  return end == std::string_view::npos ? std::string() : std::string(pattern.substr(0, end + 1));
}

// Every file the patterns designate, the archive and its temporaries left out;
// a file whose name PKUNZIP would refuse fails the pack before anything is
// written, rather than making an archive that cannot be unpacked whole. The
// names a pattern lists are their host names' exact forms, in one folder: the
// first one's host path gives the folder of all.
FileList members(const dos::FileSystem& fs, const std::filesystem::path& archive_host,
                 const std::vector<std::string>& patterns) {
  const std::string archive_name = archive_host.filename().string();
  FileList found;
  for (const std::string& pattern : patterns) {
    const std::string dir = dir_part(pattern);
    const std::vector<std::string> names = fs.find_files(pattern);
    if (names.empty()) continue;
    const std::filesystem::path host_dir = fs.host_path(dir + names.front()).parent_path();
    const bool archive_dir = host_dir == archive_host.parent_path();
    found.add_folder(host_dir, dos::to_utf8(dir));
    std::size_t bytes = 0;
    for (const std::string& name : names) bytes += name.size();
    found.reserve(names.size(), bytes);
    for (const std::string& name : names) {
      const std::string shown = dos::to_utf8(name);
      if (archive_dir && (shown == archive_name || is_archive_temp(archive_host, shown))) continue;
      if (auto why = name_refusal(shown)) throw Failure{"cannot add " + dos::printable(shown) + ": " + *why};
      found.add(shown);
    }
  }
  return found;
}

// An archive path with a wildcard names no file on DOS, while the host would
// take the "*" or "?" as part of a name: it is refused before anything is read
// or written.
void refuse_wildcard(std::string_view archive) {
  if (has_wildcard(archive)) throw Failure{"refused: a wildcard (* or ?) names no archive"};
}

ZipPtr open_archive(const std::filesystem::path& host, int flags) {
  int code = 0;
  ZipPtr za = open_zip(host, flags, &code);
  if (!za) throw Failure{"cannot open: " + zip_error_text(code)};
  return za;
}

// Reports each file of the list on `out` in its order, as it is added; a file
// that cannot be read fails the pack before anything is written.
void report_members(ParallelDeflate& pool, const FileList& files, std::ostream& out) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    out << "  adding: " << files.name(i) << '\n';
    const ParallelDeflate::Look& look = pool.look(i);
    if (look.error != 0) throw Failure{"cannot read " + files.dos_path(i) + ": " + dos_text(dos::Error(look.error))};
  }
}

// The archive a pack updates, read for the names of its entries; none where
// there is no archive yet.
ZipPtr open_to_update(const std::filesystem::path& host) {
  int code = 0;
  ZipPtr za = open_zip(host, ZIP_RDONLY, &code);
  if (!za && code != ZIP_ER_NOENT) throw Failure{"cannot open: " + zip_error_text(code)};
  return za;
}

// The stem of PKUNZIP's temporary names.
constexpr std::string_view kTempStem = "PKUNZIP";

// Texts one after the other in one buffer: many short names without a string
// each.
class Texts {
 public:
  void reserve(std::size_t count) { ends_.reserve(count); }
  void add(std::string_view text) {
    text_ += text;
    ends_.push_back(text_.size());
  }
  std::size_t size() const { return ends_.size(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
  }

 private:
  std::string text_;
  std::vector<std::size_t> ends_;
};

// An entry to write: its index and the size the central directory declares for
// it. Only this much and its name are kept for each entry up front: its target
// is found when its turn comes, and its mode and time are read then from the
// handle that writes it.
struct Entry {
  zip_uint64_t index;
  zip_uint64_t size;
};

// What an archive holds: the entries to write, in the archive's order, their
// names (UTF-8, as libzip decodes them) one after the other, and the chain of
// each. Entries of the same DOS name form a chain, written in the archive's
// order; the chains are numbered in the order of their first entries. Of the
// upper-cased DOS names of all entries, refused ones included, those that have
// the form of a temporary name, which no temporary file may take.
struct Listing {
  std::vector<Entry> accepted;
  Texts names;
  std::vector<std::size_t> chain_of;
  std::unordered_set<std::string> temp_like;
  bool refused = false;
};

// An entry name for a message: as stored when it is 7-bit (where libzip would
// show a control character as a CP437 picture), else as decoded; control
// characters escaped either way.
std::string entry_label(std::string_view raw, std::string_view name) {
  return dos::printable(is_ascii(raw) ? raw : name);
}

// The archive being unpacked, looked at once (stat(2), following links), so
// that each entry's target is compared with it by one look at the target.
class ArchiveFile {
 public:
  explicit ArchiveFile(std::filesystem::path host) : host_(std::move(host)) {
    known_ = ::stat(host_.c_str(), &st_) == 0;
  }
  const std::filesystem::path& host() const { return host_; }
  // Whether `other` leads to the archive's file.
  bool is(const std::filesystem::path& other) const {
    struct stat st;
    return known_ && ::stat(other.c_str(), &st) == 0 && st.st_dev == st_.st_dev && st.st_ino == st_.st_ino;
  }

 private:
  std::filesystem::path host_;
  struct stat st_ {};
  bool known_ = false;
};

// The target of the entry of this name in the DOS directory `folder` ("" for the
// current one, else ending in "\\"), found through `fs`, or a refusal.
dos::FoundPath target_of(const dos::FileSystem& fs, const ArchiveFile& archive, std::string_view folder,
                         std::string_view name) {
  dos::FoundPath target = fs.find(std::string(folder) + dos::from_utf8(name));
  if (!target.absent && archive.is(target.host)) throw Failure{"refused: names the archive itself"};
  return target;
}

// The permission bits of an entry made on Unix for a regular file (or for no
// type at all), or nothing: other entries get the default of a new file.
std::optional<mode_t> stored_mode(zip_t* za, zip_uint64_t index) {
  zip_uint8_t opsys;
  zip_uint32_t attributes;
  if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0 || opsys != ZIP_OPSYS_UNIX) {
    return std::nullopt;
  }
  const mode_t mode = attributes >> 16;
  if (mode == 0 || ((mode & S_IFMT) != 0 && (mode & S_IFMT) != S_IFREG)) return std::nullopt;
  return mode & 0777;
}

// The entry's modification time: that of its extended timestamp field in the
// central directory when it has one, else its DOS date and time (local time, to
// the even second).
std::optional<std::time_t> stored_mtime(zip_t* za, zip_uint64_t index) {
  zip_uint16_t length = 0;
  const zip_uint8_t* field = zip_file_extra_field_get_by_id(za, index, kExtendedTimestamp, 0, &length, ZIP_FL_CENTRAL);
  if (field != nullptr && length >= kTimestampLength && (field[0] & kHasMtime) != 0) {
    const std::uint32_t t = field[1] | field[2] << 8 | field[3] << 16 | static_cast<std::uint32_t>(field[4]) << 24;
    return static_cast<std::int32_t>(t);
  }
  zip_stat_t st;
  if (zip_stat_index(za, index, 0, &st) != 0) throw Failure{zip_strerror(za)};
  if ((st.valid & ZIP_STAT_MTIME) != 0) return st.mtime;
  return std::nullopt;
}

// The chain of each entry, given the upper-cased DOS name of each: entries of
// equal names share one, and the chains are numbered in the order of their
// first entries. Sorting the entries by name finds the equal ones without a
// table of names.
std::vector<std::size_t> chains_of(const Texts& upper) {
  std::vector<std::size_t> by_name(upper.size());
  std::iota(by_name.begin(), by_name.end(), std::size_t{0});
  std::sort(by_name.begin(), by_name.end(),
            [&](std::size_t a, std::size_t b) { return std::pair(upper[a], a) < std::pair(upper[b], b); });
  // First each entry's first entry of its name, which comes before it or is it.
  std::vector<std::size_t> chain_of(by_name.size());
  for (std::size_t i = 0; i < by_name.size(); ++i) {
    const bool first = i == 0 || upper[by_name[i - 1]] != upper[by_name[i]];
    chain_of[by_name[i]] = first ? by_name[i] : chain_of[by_name[i - 1]];
  }
  std::size_t chains = 0;
  for (std::size_t e = 0; e < chain_of.size(); ++e) chain_of[e] = chain_of[e] == e ? chains++ : chain_of[chain_of[e]];
  return chain_of;
}

// The most bytes a file name may have in the host folder.
std::size_t longest_name(const std::filesystem::path& folder) {
  constexpr long kUsual = 255;
  const long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return static_cast<std::size_t>(most > 0 ? most : kUsual);
}

// Where the entries go: the DOS directory (as target_of takes it), and what is
// told of each refused entry (its label and what refused it).
struct Unpacking {
  std::string_view folder;
  std::function<void(const std::string& entry, const std::string& why)> refused;

  std::filesystem::path host_folder(const dos::FileSystem& fs) const {
    return fs.host_path(folder.empty() ? std::string(".") : std::string(folder));
  }
};

// Lists the archive's entries, telling each refused one, and puts the entries
// of the same DOS name into one chain. The name checks look at the stored
// bytes, so that no decoding hides a control character; each target is looked
// up here for its refusals alone, and again when the entry's turn comes.
Listing list_entries(const dos::FileSystem& fs, zip_t* za, const ArchiveFile& archive, const Unpacking& into) {
  const std::size_t longest = longest_name(into.host_folder(fs));
  Listing listing;
  const auto count = static_cast<zip_uint64_t>(zip_get_num_entries(za, 0));
  listing.accepted.reserve(count);
  listing.names.reserve(count);
  Texts upper;
  upper.reserve(count);
  for (zip_uint64_t i = 0; i < count; ++i) {
    const char* stored = zip_get_name(za, i, ZIP_FL_ENC_RAW);
    const std::string_view raw = stored ? stored : "";
    const char* decoded = zip_get_name(za, i, ZIP_FL_ENC_GUESS);
    const std::string_view name = decoded ? decoded : "";
    const std::string dos_name = dos::upper(dos::from_utf8(name));
    if (is_temp_name(kTempStem, dos_name)) listing.temp_like.insert(dos_name);
    const std::optional<std::string> failure = failure_of([&] {
      if (auto why = name_refusal(raw)) throw Failure{"refused: " + *why};
      // Two such names would come to one DOS name, the characters lost each a "?".
      if (!dos::exact_from_utf8(name)) throw Failure{"refused: code page 850 cannot hold the name"};
      if (target_of(fs, archive, into.folder, name).host.filename().native().size() > longest)
        throw Failure{"refused: longer than the " + std::to_string(longest) + " bytes a file name may have there"};
      zip_stat_t st;
      if (zip_stat_index(za, i, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) throw Failure{zip_strerror(za)};
      upper.add(dos_name);
      listing.names.add(name);
      listing.accepted.push_back({i, st.size});
    });
    if (failure) {
      into.refused(entry_label(raw, name), *failure);
      listing.refused = true;
    }
  }
  listing.chain_of = chains_of(upper);
  return listing;
}

// Refuses the whole archive, before anything is written, when its entries would
// take more than kMostUnpacked bytes, or more of the destination's disk than it
// has free: each file takes whole blocks of it, and a file entry of its own.
void check_room(const std::vector<Entry>& entries, const std::filesystem::path& folder) {
  constexpr zip_uint64_t kOver = kMostUnpacked + 1;
  zip_uint64_t total = 0;  // counts no further than kOver, so it cannot overflow
  for (const Entry& e : entries) total = std::min(total + std::min(e.size, kOver), kOver);
  if (total > kMostUnpacked) {
    throw Failure{"refused: the entries would take more than the limit of " + std::to_string(kMostUnpacked) +
                  " bytes"};
  }
  struct statvfs st;
  if (::statvfs(folder.c_str(), &st) != 0) return;  // the writes report what fails
  const zip_uint64_t block = std::max<zip_uint64_t>(st.f_frsize, 1);
  zip_uint64_t taken = 0;  // at most kMostUnpacked plus a block a file
  for (const Entry& e : entries) taken += (e.size + block - 1) / block * block;
  const zip_uint64_t free = static_cast<zip_uint64_t>(st.f_bavail) * st.f_frsize;
  if (taken > free) {
    throw Failure{"refused: the entries would take " + std::to_string(taken) + " bytes, the disk has " +
                  std::to_string(free) + " free"};
  }
  // A file system that keeps no count of its file entries reports none.
  if (st.f_files != 0 && entries.size() > st.f_favail) {
    throw Failure{"refused: the entries would take " + std::to_string(entries.size()) +
                  " files, the disk has room for " + std::to_string(st.f_favail) + " more"};
  }
}

// Writes all of the buffer to the descriptor.
void write_all(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd, data, n);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) dos::throw_errno();
    data += put;
    n -= static_cast<std::size_t>(put);
  }
}

// Inflates the entry's data and hands it to `write` piece by piece, stopping as
// soon as it grows beyond its declared size (a header that lies about it must
// not fill the disk); libzip checks the CRC as the last bytes are read. Data
// that ends short of the declared size is refused too: a CRC matches only the
// data it was made of, and an entry cut or damaged that way would pass for whole.
template <typename Write>
void read_entry(zip_t* za, const Entry& entry, Write write) {
  ZipFilePtr zf(zip_fopen_index(za, entry.index, 0));
  if (!zf) throw Failure{zip_strerror(za)};
  char buffer[32768];
  zip_uint64_t written = 0;
  zip_int64_t n;
  while ((n = zip_fread(zf.get(), buffer, sizeof buffer)) > 0) {
    written += static_cast<zip_uint64_t>(n);
    if (written > entry.size) {
      throw Failure{"refused: inflates to more than the " + std::to_string(entry.size) + " bytes it declares"};
    }
    write(buffer, static_cast<std::size_t>(n));
  }
  if (n < 0) throw Failure{zip_file_strerror(zf.get())};
  if (int code = zip_fclose(zf.release()); code != 0) throw Failure{zip_error_text(code)};
  if (written < entry.size) {
    throw Failure{"refused: inflates to " + std::to_string(written) + " bytes where it declares " +
                  std::to_string(entry.size)};
  }
}

// The file an entry is written into before it takes its target's place, open
// for writing: an unnamed file of the target's folder (O_TMPFILE, `host`
// empty), which a kill leaves nowhere and which costs the folder one change
// when it gets its name, or else a temporary file created new in the folder.
struct Temp {
  std::filesystem::path host;
  int fd = -1;
};

// Gives a file a new temporary name in the folder, named unlike every entry of
// the archive (DOS names compare upper-cased): `make` creates or links the
// file under the name and fails, errno set, where the name is taken, when the
// next name is tried. Returns the name.
template <typename Make>
std::filesystem::path name_temp(const std::filesystem::path& folder, const std::unordered_set<std::string>& temp_like,
                                Make make) {
  for (int n = 1;; ++n) {
    std::string name;
    do {
      name = temp_name(kTempStem);
    } while (temp_like.count(dos::upper(name)) != 0);
    std::filesystem::path host = folder / name;
    int made;
    do {
      made = make(host);
    } while (made < 0 && errno == EINTR);
    if (made >= 0) return host;
    if (errno != EEXIST || n >= kMostTempNames) dos::throw_path_errno(host);
  }
}

// Whether an unnamed file can be given a name: through its entry in
// /proc/self/fd, which a system without /proc lacks.
bool unnamed_files_linkable() {
  static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
  return linkable;
}

// The file for the entry of this target: unnamed where the target does not
// exist and the host's file system makes unnamed files, else a temporary file
// created exclusively, unlike any file there, the archive included.
Temp create_temp(const dos::FoundPath& target, const std::unordered_set<std::string>& temp_like) {
  const std::filesystem::path folder = target.host.parent_path();
  if (target.absent && unnamed_files_linkable()) {
    int fd;
    do {
      fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return {{}, fd};
  }
  Temp temp;
  temp.host = name_temp(folder, temp_like, [&](const std::filesystem::path& host) {
    temp.fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return temp.fd;
  });
  return temp;
}

// Links the open unnamed file under `host`, or fails with errno set.
int link_unnamed(int fd, const std::filesystem::path& host) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, host.c_str(), AT_SYMLINK_FOLLOW);
}

// Gives the written temporary file the entry's mode and modification time, after
// its last write and before it takes the target's place, so that a read-only
// entry is written first and comes out whole; a file created with the entry's
// permission bits keeps them untouched. A host file system that cannot hold
// them (a FAT folder) leaves the file as it is: its data is what counts.
void give_mode_and_time(zip_t* za, const Entry& entry, int fd) {
  struct stat st;
  const auto mode = stored_mode(za, entry.index);
  if (mode && (::fstat(fd, &st) != 0 || (st.st_mode & 07777) != *mode)) ::fchmod(fd, *mode);
  if (const auto mtime = stored_mtime(za, entry.index)) {
    const timespec times[2] = {{0, UTIME_OMIT}, {*mtime, 0}};
    ::futimens(fd, times);
  }
}

// Runs `step` on the temporary file; on a failure the file is closed and
// removed, as a temporary file left behind never replaces a target, and the
// failure goes on to be reported.
template <typename Step>
void on_temp(Temp& temp, Step step) {
  try {
    step();
  } catch (...) {
    if (temp.fd >= 0) ::close(std::exchange(temp.fd, -1));
    if (!temp.host.empty()) ::unlink(temp.host.c_str());
    throw;
  }
}

// Closes the file, failing where close(2) reports a failure (the descriptor is
// gone all the same).
void close_temp(Temp& temp) {
  if (::close(std::exchange(temp.fd, -1)) != 0 && errno != EINTR) dos::throw_errno();
}

// Writes the entry into its file, with the entry's mode and time; a named
// temporary file is closed, an unnamed one stays open until it is linked. Only
// host calls: this runs on the threads of EntryThreads.
void write_entry(zip_t* za, const Entry& entry, Temp& temp) {
  on_temp(temp, [&] {
    read_entry(za, entry, [&](const char* data, std::size_t n) { write_all(temp.fd, data, n); });
    give_mode_and_time(za, entry, temp.fd);
    if (!temp.host.empty()) close_temp(temp);
  });
}

// Puts the written file in the target's place and tells the file system. An
// unnamed file is linked under the target's name, found free; where another
// program took the name since, the file gets a temporary name and replaces
// what is there, as a named temporary file does.
void put_in_place(const dos::FileSystem& fs, Temp& temp, const dos::FoundPath& target,
                  const std::unordered_set<std::string>& temp_like) {
  on_temp(temp, [&] {
    if (temp.host.empty()) {
      if (link_unnamed(temp.fd, target.host) == 0) {
        try {
          close_temp(temp);
        } catch (...) {
          ::unlink(target.host.c_str());
          throw;
        }
        fs.note_added(target.host);
        return;
      }
      if (errno != EEXIST) dos::throw_path_errno(target.host);
      temp.host = name_temp(target.host.parent_path(), temp_like,
                            [&](const std::filesystem::path& host) { return link_unnamed(temp.fd, host); });
      close_temp(temp);
    }
    dos::replace_host_file(temp.host, target);
  });
  if (!temp.host.empty()) fs.note_renamed(temp.host, target.host);
}

// The most threads an unpack writes on, and the bytes each thread beyond the
// first is given at least: small files cost mostly the folder's updates, which
// the host does one at a time, so more threads would only wait on each other.
constexpr unsigned kMostThreads = 8;
constexpr zip_uint64_t kBytesPerThread = zip_uint64_t{4} << 20;
// Each thread's own handle holds the archive's table of entries, some 300 bytes
// an entry: the handles of all threads together stay within kHandleBudget.
constexpr zip_uint64_t kHandleBytesPerEntry = 320;
constexpr zip_uint64_t kHandleBudget = zip_uint64_t{8} << 20;

// The threads for the entries: one, and one more for each kBytesPerThread they
// inflate to, up to the processors the process may run on and as many handles
// as the budget holds.
unsigned threads_for(const std::vector<Entry>& entries) {
  zip_uint64_t total = 0;  // bounded by kMostUnpacked (check_room)
  for (const Entry& e : entries) total += e.size;
  const zip_uint64_t wanted = 1 + total / kBytesPerThread;
  const zip_uint64_t handles = kHandleBudget / std::max<zip_uint64_t>(1, entries.size() * kHandleBytesPerEntry);
  const zip_uint64_t most = std::min<zip_uint64_t>({processors(), kMostThreads, std::max<zip_uint64_t>(1, handles)});
  return static_cast<unsigned>(std::min(wanted, most));
}

// An archive opened and listed for unpacking, its room checked.
struct Opened {
  std::optional<ArchiveFile> file;
  ZipPtr za;
  Listing listing;
};

void open_listed(const dos::FileSystem& fs, std::string_view archive, const Unpacking& into, Opened& opened) {
  refuse_wildcard(archive);
  opened.file.emplace(fs.host_path(archive));
  opened.za = open_archive(opened.file->host(), ZIP_RDONLY);
  opened.listing = list_entries(fs, opened.za.get(), *opened.file, into);
  check_room(opened.listing.accepted, into.host_folder(fs));
}

}  // namespace

int pack(const dos::FileSystem& fs, std::string_view archive,
         const std::vector<std::string>& patterns, std::ostream& out, std::ostream& err) {
  const bool ok = run_reported(err, "PKZIP: " + dos::printable(dos::to_utf8(archive)), [&] {
    refuse_wildcard(archive);
    const std::filesystem::path archive_host = fs.host_path(archive);
    const FileList found = members(fs, archive_host, patterns);
    if (found.empty()) throw Failure{"nothing to add"};
    // The folders' names, read to find the files, would stay beside the entries.
    fs.forget_folders();
    remove_stale_temps(archive_host);
    // The pool deflates the files in the order of their entries, which the
    // plan gives before any is written.
    ZipPtr za = open_to_update(archive_host);
    const EntryPlan plan(za.get(), found);
    const std::filesystem::path old = za ? archive_host : std::filesystem::path();
    // The plan holds what it needs of the entries' names: the entries an update
    // keeps are read again one by one as they are copied.
    za.reset();
    ParallelDeflate pool(kDeflateLevel, found, plan.read_order());
    report_members(pool, found, out);
    ZipWriter writer(archive_host);
    if (!writer.ok()) throw Failure{"cannot write: " + writer.error()};
    write_entries(writer, plan, pool, found, old);
  });
  return ok ? 0 : 1;
}

int unpack(dos::FileSystem& fs, std::string_view archive, std::ostream& out,
           std::ostream& err) {
  Opened opened;
  const Unpacking into{"", [&](const std::string& entry, const std::string& why) {
                         err << "PKUNZIP: " << entry << ": " << why << '\n';
                       }};
  if (!run_reported(err, "PKUNZIP: " + dos::printable(dos::to_utf8(archive)), [&] { open_listed(fs, archive, into, opened); }))
    return 1;
  const std::optional<ArchiveFile>& archive_file = opened.file;
  ZipPtr& listed = opened.za;  // the listing's handle, which the first thread to want one takes on
  Listing& listing = opened.listing;
  int status = listing.refused ? 1 : 0;
  const std::vector<Entry>& entries = listing.accepted;
  std::mutex handle_turn;
  const auto open = [&] {
    {
      std::lock_guard lock(handle_turn);
      if (listed) return std::move(listed);
    }
    return open_archive(archive_file->host(), ZIP_RDONLY);
  };
  // Each entry is written into a file of its own beside its target (unnamed
  // where the target does not exist) and put in the target's place only once
  // all of it was read with a matching CRC. As with the starter's copies, the
  // rename (or the link of the unnamed file) alone keeps the target whole
  // against a killed program; the file is not flushed to the disk first. Each
  // entry's target is found when its turn comes, so that it sees the file an
  // earlier entry of its chain put in place. The file system, which two threads
  // must not use at once, is used in turns, and the folder's changes (the
  // temporary file, its rename, the link) are made and told to it in those
  // turns: a look-up never finds a folder changed behind the names kept for it,
  // which would have it read the whole folder again.
  std::mutex fs_turn;
  const auto extract = [&](zip_t* za, std::size_t i) {
    dos::FoundPath target;
    Temp temp;
    {
      std::lock_guard lock(fs_turn);
      target = target_of(fs, *archive_file, "", listing.names[i]);
      temp = create_temp(target, listing.temp_like);
      if (!temp.host.empty()) fs.note_added(temp.host);
    }
    write_entry(za, entries[i], temp);
    std::lock_guard lock(fs_turn);
    put_in_place(fs, temp, target, listing.temp_like);
  };
  EntryThreads threads(std::move(listing.chain_of), open, extract, threads_for(entries));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string name(listing.names[i]);
    const bool ok = run_reported(err, "PKUNZIP: " + name, [&] {
      if (const std::exception_ptr error = threads.wait(i)) std::rethrow_exception(error);
      out << "  inflating: " << name << '\n';
    });
    if (!ok) status = 1;
  }
  return status;
}

TestedArchive test(const dos::FileSystem& fs, std::string_view archive, std::string_view folder) {
  TestedArchive tested;
  Opened opened;
  const Unpacking into{folder, [&](const std::string& entry, const std::string& why) {
                         tested.failures.emplace_back(entry, why);
                       }};
  if (auto failure = failure_of([&] { open_listed(fs, archive, into, opened); })) {
    tested.failures.emplace_back("", *failure);
    return tested;
  }
  for (std::size_t i = 0; i < opened.listing.accepted.size(); ++i) {
    const std::string name(opened.listing.names[i]);
    const auto failure = failure_of([&] {
      // Nothing takes the place of a folder, as unpack() finds when it tries.
      struct stat st;
      if (target_of(fs, *opened.file, folder, name).lstat(st) && S_ISDIR(st.st_mode))
        throw Failure{"a folder has its name"};
      read_entry(opened.za.get(), opened.listing.accepted[i], [](const char*, std::size_t) {});
    });
    if (failure)
      tested.failures.emplace_back(dos::printable(name), *failure);
    else
      tested.clean.insert(dos::upper(dos::from_utf8(name)));
  }
  return tested;
}

}  // namespace archiver
