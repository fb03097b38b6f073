// A new ZIP archive written entry after entry through minizip's zip.h into the
// archive's temporary file (archive_file.h), and put in the archive's place by
// commit(). Only the central directory's bytes, some sixty an entry, are held
// besides the entry being written, however many entries the archive gets:
// libzip, which reads PKZIP's archives, keeps every entry it is given until it
// writes the whole archive. Entries come with their data already deflated (or
// as another archive holds it), with the CRC and size of the data it stands
// for; a large one gets ZIP64 sizes.
//
// Every call returns false when it fails, with a text naming what failed in
// error(); the archive stays as it was until commit() succeeds, and a writer
// that goes without committing removes its temporary file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "archiver/archive_file.h"

namespace archiver {

// What an entry's headers say, besides its sizes and CRC.
struct ZipEntryHead {
  std::string name;               // as stored
  std::uint16_t flags = 0;        // general purpose flags: bit 11 for a UTF-8 name
  std::uint16_t method = 8;       // deflate
  std::uint32_t dos_time = 0;     // the DOS date in the high half, the DOS time in the low one
  std::uint16_t made_by = 0;      // version made by: the host system in the high byte
  std::uint16_t internal = 0;     // internal attributes
  std::uint32_t external = 0;     // external attributes
  std::string local_extra;        // extra fields, as stored
  std::string central_extra;
  std::string comment;
  std::uint64_t size = 0;         // the data's size when known before, else at least that: ZIP64 from 4 GiB on
};

// The DOS date and time of a moment, in local time, as ZIP headers hold it: to
// the even second, and 1980-01-01 00:00 for anything before 1980.
std::uint32_t dos_time_of(std::time_t t);

class ZipWriter {
 public:
  // Creates the temporary file beside `archive`; see ok().
  explicit ZipWriter(std::filesystem::path archive);
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  ~ZipWriter();

  // Whether the temporary file was made.
  bool ok() const { return zip_ != nullptr; }
  // Starts the next entry, whose data follows through write().
  bool begin(const ZipEntryHead& head);
  bool write(const void* data, std::size_t size);
  // Ends the entry: its data stands for `size` bytes whose CRC is `crc`.
  bool end(std::uint64_t size, std::uint32_t crc);
  // Writes the central directory, with the archive's comment, and puts the
  // archive in its place.
  bool commit(std::string_view comment);
  const std::string& error() const { return error_; }

  // The temporary file as minizip's file functions see it.
  struct Stream;

 private:
  bool failed(const std::string& what, int code);

  std::filesystem::path archive_;
  std::unique_ptr<Stream> stream_;
  void* zip_ = nullptr;
  std::string error_;
};

}  // namespace archiver
