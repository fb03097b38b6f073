#include "archiver/pack_entries.h"

#include <minizip/unzip.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "archiver/entry_name.h"
#include "archiver/extra_fields.h"
#include "archiver/failure.h"
#include "archiver/zip_archive.h"
#include "dos/cp850.h"

namespace archiver {
namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kEncrypted = 0x0001;
constexpr std::uint16_t kDataDescriptor = 0x0008;
constexpr std::uint16_t kUtf8Name = 0x0800;
constexpr std::uint16_t kMadeByUnix = 3 << 8 | 20;
// The MS-DOS read-only attribute, in the low byte of the external attributes.
constexpr std::uint32_t kDosReadOnly = 0x01;
// The ZIP64 extra field, which the writer makes itself where an entry needs one.
constexpr std::uint16_t kZip64Field = 0x0001;
constexpr std::size_t kCopyBuffer = std::size_t{1} << 16;

// The extended timestamp extra field ("UT"): its id and length, a flags byte
// (bit 0: the modification time follows), the time in seconds since 1970 UTC,
// 4 bytes little-endian, signed. A time that does not fit gets none, and the
// DOS time stands alone.
std::string timestamp_field(std::time_t t) {
  using Limits = std::numeric_limits<std::int32_t>;
  if (t < Limits::min() || t > Limits::max()) return {};
  const auto u = static_cast<std::uint32_t>(t);
  return {'\x55', '\x54', '\x05', '\x00', '\x01', static_cast<char>(u), static_cast<char>(u >> 8),
          static_cast<char>(u >> 16), static_cast<char>(u >> 24)};
}

ZipEntryHead file_head(std::string_view name, const ParallelDeflate::Look& look) {
  ZipEntryHead head;
  head.name = name;
  if (!is_ascii(name)) head.flags = kUtf8Name;
  head.dos_time = dos_time_of(look.mtime);
  head.made_by = kMadeByUnix;
  const std::uint32_t mode = S_IFREG | (look.mode & 0777);
  head.external = mode << 16 | ((look.mode & S_IWUSR) != 0 ? 0 : kDosReadOnly);
  head.local_extra = head.central_extra = timestamp_field(look.mtime);
  head.size = look.size;
  return head;
}

[[noreturn]] void write_failed(const ZipWriter& w) { throw Failure{"cannot write: " + w.error()}; }

// What the entries written so far unpack to. PKUNZIP.EXE refuses an archive
// whose entries take more than kMostUnpacked bytes, so a pack never makes one:
// the configuration it holds could not be unpacked again.
class UnpackedTotal {
 public:
  // Throws where `size` more bytes would take the total over the limit.
  void check(std::uint64_t size) const {
    if (size > kMostUnpacked - total_) {
      throw Failure{"refused: the files would unpack to more than the limit of " + std::to_string(kMostUnpacked) +
                    " bytes"};
    }
  }
  void add(std::uint64_t size) {
    check(size);
    total_ += size;
  }

 private:
  std::uint64_t total_ = 0;
};

// Deflates a file into the next entry; the file's size, as it is known before
// its first byte is read, already counts against `total`.
void add_file(ZipWriter& w, ParallelDeflate& pool, const FileList& files, std::size_t file, UnpackedTotal& total) {
  const ParallelDeflate::Look& look = pool.look(file);
  total.check(look.size);
  if (!w.begin(file_head(files.name(file), look))) write_failed(w);
  const ParallelDeflate::Stream s = pool.read(file, [&](const char* data, std::size_t size) { return w.write(data, size); });
  if (s.error == ParallelDeflate::kStopped) write_failed(w);
  if (s.error != 0) throw Failure{"cannot read " + files.dos_path(file) + ": " + zip_error_text(s.error, s.sys_error)};
  total.add(s.size);
  if (!w.end(s.size, s.crc)) write_failed(w);
}

// The extra fields of a block but those of `id`.
std::string without_field(const std::string& extra, std::uint16_t id) {
  std::string kept;
  each_extra_field(extra, [&](const ExtraField& field) {
    if (field.id != id) kept += field.bytes;
  });
  return kept;
}

// The archive a pack updates, read through minizip for the entries it keeps,
// entry after entry in the archive's order.
class OldArchive {
 public:
  explicit OldArchive(const fs::path& host) : uf_(unzOpen64(host.c_str())) {
    if (uf_ == nullptr) throw Failure{"cannot open: not an archive minizip reads"};
  }
  OldArchive(const OldArchive&) = delete;
  OldArchive& operator=(const OldArchive&) = delete;
  ~OldArchive() { unzClose(uf_); }

  // Copies entry number `entry`, which comes after those copied before, as it
  // is stored; its size counts against `total` before it is written.
  void copy(std::size_t entry, ZipWriter& w, UnpackedTotal& total) {
    for (; at_ < entry; ++at_) {
      if (unzGoToNextFile(uf_) != UNZ_OK) throw Failure{"cannot read the entries of the archive"};
    }
    unz_file_info64 info;
    ZipEntryHead head;
    if (unzGetCurrentFileInfo64(uf_, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK) {
      head.name.resize(info.size_filename);
      head.central_extra.resize(info.size_file_extra);
      head.comment.resize(info.size_file_comment);
    }
    if (unzGetCurrentFileInfo64(uf_, &info, head.name.data(), head.name.size(), head.central_extra.data(),
                                head.central_extra.size(), head.comment.data(), head.comment.size()) != UNZ_OK) {
      throw Failure{"cannot read the entries of the archive"};
    }
    total.add(info.uncompressed_size);
    const std::string shown = "cannot keep " + dos::printable(head.name) + ": ";
    if ((info.flag & kEncrypted) != 0) throw Failure{shown + "it is encrypted"};
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
      throw Failure{shown + "compressed by method " + std::to_string(info.compression_method)};
    }
    if (unzOpenCurrentFile2(uf_, nullptr, nullptr, 1) != UNZ_OK) throw Failure{shown + "cannot read it"};
    const int local = unzGetLocalExtrafield(uf_, nullptr, 0);
    head.local_extra.resize(static_cast<std::size_t>(std::max(local, 0)));
    if (local < 0 || unzGetLocalExtrafield(uf_, head.local_extra.data(), static_cast<unsigned>(local)) != local) {
      throw Failure{shown + "cannot read it"};
    }
    head.local_extra = without_field(head.local_extra, kZip64Field);
    head.central_extra = without_field(head.central_extra, kZip64Field);
    // The sizes go into the headers: no data descriptor follows the data.
    head.flags = static_cast<std::uint16_t>(info.flag & ~kDataDescriptor);
    head.method = static_cast<std::uint16_t>(info.compression_method);
    head.dos_time = static_cast<std::uint32_t>(info.dosDate);
    head.made_by = static_cast<std::uint16_t>(info.version);
    head.internal = static_cast<std::uint16_t>(info.internal_fa);
    head.external = static_cast<std::uint32_t>(info.external_fa);
    head.size = std::max(info.uncompressed_size, info.compressed_size);
    if (!w.begin(head)) write_failed(w);
    std::string buffer(kCopyBuffer, '\0');
    int n;
    while ((n = unzReadCurrentFile(uf_, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
      if (!w.write(buffer.data(), static_cast<std::size_t>(n))) write_failed(w);
    }
    if (n < 0 || unzCloseCurrentFile(uf_) != UNZ_OK) throw Failure{shown + "cannot read it"};
    if (!w.end(info.uncompressed_size, static_cast<std::uint32_t>(info.crc))) write_failed(w);
  }

  // The archive's comment, as stored.
  std::string comment() {
    unz_global_info64 info;
    if (unzGetGlobalInfo64(uf_, &info) != UNZ_OK || info.size_comment == 0) return {};
    std::string text(info.size_comment + 1, '\0');
    const int n = unzGetGlobalComment(uf_, text.data(), text.size());
    text.resize(static_cast<std::size_t>(std::max(n, 0)));
    return text;
  }

 private:
  unzFile uf_;
  std::size_t at_ = 0;  // the entry it is at
};

}  // namespace

void write_entries(ZipWriter& writer, const EntryPlan& plan, ParallelDeflate& pool, const FileList& files,
                   const fs::path& old) {
  std::optional<OldArchive> kept;
  if (!old.empty()) kept.emplace(old);
  const std::vector<std::uint32_t> by_entry = plan.files_by_entry();
  UnpackedTotal total;
  for (std::size_t entry = 0; entry < by_entry.size(); ++entry) {
    if (by_entry[entry] != EntryPlan::kKept) {
      add_file(writer, pool, files, by_entry[entry], total);
    } else {
      kept->copy(entry, writer, total);
    }
  }
  if (!writer.commit(kept ? kept->comment() : std::string())) write_failed(writer);
}

}  // namespace archiver
