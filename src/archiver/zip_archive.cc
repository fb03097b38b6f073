#include "archiver/zip_archive.h"

#include <zip.h>

#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "archiver/parallel_deflate.h"
#include "dos/cp850.h"
#include "dos/error.h"
#include "dos/file.h"

namespace archiver {
namespace {

// The normal deflate level, that of zlib's and Info-ZIP's default; libzip's own
// default is the maximum, much slower for a few bytes less.
constexpr int kDeflateLevel = 6;

struct ZipDiscard {
  void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;

struct ZipFileClose {
  void operator()(zip_file_t* zf) const { zip_fclose(zf); }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileClose>;

// A failure that ends the handling of one file or of the whole archive; the text
// is UTF-8 and names what failed.
struct Failure {
  std::string text;
};

std::string zip_error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

std::string dos_text(const dos::Error& e) {
  return dos::error_text(e.code()) + " (" + std::to_string(e.code()) + ")";
}

// The directory part of a DOS pattern, with its final "\" or ":" ("C:\SWD1\" of
// "C:\SWD1\*.*", "C:" of "C:*.INI", empty for "*.INI").
std::string dir_part(std::string_view pattern) {
  std::size_t end = pattern.find_last_of("\\:");
  return end == std::string_view::npos ? std::string() : std::string(pattern.substr(0, end + 1));
}

struct Member {
  std::string path;  // DOS path of the file
  std::string name;  // its bare name
};

// Every file the patterns designate, the archive itself left out.
std::vector<Member> members(const dos::FileSystem& fs, std::string_view archive,
                            const std::vector<std::string>& patterns) {
  const std::filesystem::path archive_host = fs.host_path(archive);
  std::vector<Member> found;
  for (const std::string& pattern : patterns) {
    const std::string dir = dir_part(pattern);
    for (const std::string& name : fs.find_files(pattern)) {
      std::string path = dir + name;
      if (fs.host_path(path) != archive_host) found.push_back({std::move(path), name});
    }
  }
  return found;
}

ZipPtr open_archive(const std::filesystem::path& host, int flags) {
  int code = 0;
  zip_t* za = zip_open(host.c_str(), flags, &code);
  if (za == nullptr) throw Failure{"cannot open: " + zip_error_text(code)};
  return ZipPtr(za);
}

// The archive's entries by name compared as libzip's ZIP_FL_NOCASE compares them
// (ASCII letters folded), the first of equal names kept, updated as files are
// added: finding the entry a file replaces then costs the same in an archive of
// ten entries or of ten thousand.
class EntryIndex {
 public:
  explicit EntryIndex(zip_t* za) {
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      if (const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), 0)) added(name, i);
    }
  }
  std::optional<zip_int64_t> find(std::string_view name) const {
    const auto it = by_name_.find(fold(name));
    return it == by_name_.end() ? std::nullopt : std::optional<zip_int64_t>(it->second);
  }
  void added(std::string_view name, zip_int64_t index) { by_name_.emplace(fold(name), index); }

 private:
  static std::string fold(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
  }
  std::unordered_map<std::string, zip_int64_t> by_name_;
};

// Adds one file, or replaces the entry of the same name, deflated (on the pool's
// threads when it takes the file).
void add_member(const dos::FileSystem& fs, zip_t* za, EntryIndex& entries, ParallelDeflate& pool,
                const Member& member) {
  const std::string shown = dos::to_utf8(member.name);
  try {
    dos::File::open_read(fs, member.path).close();
  } catch (const dos::Error& e) {
    throw Failure{"cannot read " + dos::to_utf8(member.path) + ": " + dos_text(e)};
  }
  zip_error_t error;
  zip_error_init(&error);
  const std::filesystem::path host = fs.host_path(member.path);
  zip_source_t* src = pool.add(host, &error);
  if (src == nullptr && zip_error_code_zip(&error) == ZIP_ER_OK)
    src = zip_source_file_create(host.c_str(), 0, -1, &error);
  if (src == nullptr) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw Failure{"cannot read " + dos::to_utf8(member.path) + ": " + text};
  }
  zip_error_fini(&error);
  const std::optional<zip_int64_t> existing = entries.find(shown);
  zip_int64_t index = existing.value_or(-1);
  bool ok;
  if (existing) {
    ok = zip_file_replace(za, static_cast<zip_uint64_t>(index), src, 0) == 0 &&
         zip_file_rename(za, static_cast<zip_uint64_t>(index), shown.c_str(), ZIP_FL_ENC_UTF_8) == 0;
  } else {
    index = zip_file_add(za, shown.c_str(), src, ZIP_FL_ENC_UTF_8);
    ok = index >= 0;
    if (ok) entries.added(shown, index);
  }
  if (!ok || zip_set_file_compression(za, index, ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(kDeflateLevel)) != 0) {
    if (!ok) zip_source_free(src);
    throw Failure{"cannot add " + shown + ": " + zip_strerror(za)};
  }
}

// Copies the data of entry `index` into `out`; libzip checks the CRC as the last
// bytes are read.
void copy_entry(zip_t* za, zip_uint64_t index, dos::File& out) {
  ZipFilePtr zf(zip_fopen_index(za, index, 0));
  if (!zf) throw Failure{zip_strerror(za)};
  char buffer[32768];
  zip_int64_t n;
  while ((n = zip_fread(zf.get(), buffer, sizeof buffer)) > 0) out.write(buffer, n);
  if (n < 0) throw Failure{zip_file_strerror(zf.get())};
  if (int code = zip_fclose(zf.release()); code != 0) throw Failure{zip_error_text(code)};
}

// A name in the current directory that nothing has yet, for a temporary file.
std::string temp_name(const dos::FileSystem& fs) {
  for (int n = 0;; ++n) {
    std::string name = "~PKUNZIP." + std::to_string(n);
    if (!fs.file_exists(name) && !fs.dir_exists(name)) return name;
  }
}

void remove_quietly(dos::FileSystem& fs, const std::string& path) {
  try {
    fs.remove_file(path);
  } catch (const dos::Error&) {
    // A temporary file left behind never replaces a target; the failure is reported.
  }
}

// Writes the entry into a temporary file and puts it in the target's place only
// once all of it was read with a matching CRC. As with the starter's copies, the
// rename alone keeps the target whole against a killed program; the file is not
// flushed to the disk first.
void extract_entry(dos::FileSystem& fs, zip_t* za, zip_uint64_t index,
                   const std::string& name) {
  const std::string temp = temp_name(fs);
  dos::File out = dos::File::create_new(fs, temp);
  try {
    copy_entry(za, index, out);
    out.close();
    fs.replace_file(temp, dos::from_utf8(name));
  } catch (...) {
    remove_quietly(fs, temp);
    throw;
  }
}

// Runs one step; a failure is reported on `err` as "<prefix>: <what failed>" and
// gives false.
template <typename Step>
bool run_reported(std::ostream& err, const std::string& prefix, Step step) {
  try {
    step();
    return true;
  } catch (const Failure& f) {
    err << prefix << ": " << f.text << '\n';
  } catch (const dos::Error& e) {
    err << prefix << ": " << dos_text(e) << '\n';
  }
  return false;
}

}  // namespace

bool is_bare_name(std::string_view entry) {
  return !entry.empty() && entry != "." && entry != ".." &&
         entry.find_first_of("/\\:") == std::string_view::npos;
}

int pack(const dos::FileSystem& fs, std::string_view archive,
         const std::vector<std::string>& patterns, std::ostream& out, std::ostream& err) {
  const bool ok = run_reported(err, "PKZIP: " + dos::to_utf8(archive), [&] {
    const std::vector<Member> found = members(fs, archive, patterns);
    if (found.empty()) throw Failure{"nothing to add"};
    // The pool outlives the archive, whose sources it feeds.
    ParallelDeflate pool(kDeflateLevel);
    ZipPtr za = open_archive(fs.host_path(archive), ZIP_CREATE);
    EntryIndex entries(za.get());
    for (const Member& member : found) {
      out << "  adding: " << dos::to_utf8(member.name) << '\n';
      add_member(fs, za.get(), entries, pool, member);
    }
    if (zip_close(za.get()) != 0) throw Failure{std::string("cannot write: ") + zip_strerror(za.get())};
    za.release();
  });
  return ok ? 0 : 1;
}

int unpack(dos::FileSystem& fs, std::string_view archive, std::ostream& out,
           std::ostream& err) {
  ZipPtr za;
  if (!run_reported(err, "PKUNZIP: " + dos::to_utf8(archive),
                    [&] { za = open_archive(fs.host_path(archive), ZIP_RDONLY); })) {
    return 1;
  }
  int status = 0;
  const zip_int64_t count = zip_get_num_entries(za.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(za.get(), i, ZIP_FL_ENC_GUESS);
    const std::string name = raw ? raw : "";
    const bool ok = run_reported(err, "PKUNZIP: " + name, [&] {
      if (!is_bare_name(name)) throw Failure{"refused: not a bare file name"};
      extract_entry(fs, za.get(), i, name);
      out << "  inflating: " << name << '\n';
    });
    if (!ok) status = 1;
  }
  return status;
}

}  // namespace archiver
