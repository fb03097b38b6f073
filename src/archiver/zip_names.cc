#include "archiver/zip_names.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "archiver/extra_fields.h"
#include "dos/cp850.h"

namespace archiver {

namespace {

constexpr unsigned long kUtf8Flag = 1u << 11;
constexpr std::uint16_t kUnicodePathField = 0x7075;

struct UnzClose {
  void operator()(void* unz) const { unzClose(unz); }
};

// Whether the bytes read as UTF-8 as libzip's guess reads them: each lead byte
// followed by the continuation bytes its top bits ask for.
bool reads_as_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t more = lead < 0x80                ? 0
                       : (lead & 0xE0) == 0xC0 ? 1
                       : (lead & 0xF0) == 0xE0 ? 2
                       : (lead & 0xF8) == 0xF0 ? 3
                                               : 4;
    if (more == 4 || s.size() - i - 1 < more) return false;
    for (; more > 0; --more)
      if ((static_cast<unsigned char>(s[++i]) & 0xC0) != 0x80) return false;
  }
  return true;
}

std::uint32_t le32(std::string_view p) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])); };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// The name of a whole Info-ZIP Unicode path field among the extra fields,
// where it is of version 1, was written for this very stored name (its CRC)
// and is UTF-8.
std::optional<std::string> unicode_path(std::string_view raw, std::string_view extra) {
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uInt>(raw.size()));
  std::optional<std::string> name;
  each_extra_field(extra, [&](const ExtraField& field) {
    const std::string_view data = field.data;
    if (name || field.cut || field.id != kUnicodePathField || data.size() < 5 || data[0] != 1) return;
    if (le32(data.substr(1)) == crc && reads_as_utf8(data.substr(5))) name = std::string(data.substr(5));
  });
  return name;
}

// The current entry's name, decoded as its header tells; nothing where the
// record cannot be read or a name flagged as UTF-8 is not.
std::optional<std::string> current_name(unzFile unz) {
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(unz, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return std::nullopt;
  std::string raw(info.size_filename, '\0');
  std::string extra(info.size_file_extra, '\0');
  if (unzGetCurrentFileInfo64(unz, &info, raw.data(), static_cast<uLong>(raw.size()), extra.data(),
                              static_cast<uLong>(extra.size()), nullptr, 0) != UNZ_OK)
    return std::nullopt;
  const bool utf8 = reads_as_utf8(raw);
  if ((info.flag & kUtf8Flag) && !utf8) return std::nullopt;
  if (auto name = unicode_path(raw, extra)) return name;
  return utf8 ? raw : dos::cp437_to_utf8(raw);
}

}  // namespace

bool each_stored_name(const std::filesystem::path& host, const std::function<void(std::string_view)>& visit) {
  const std::unique_ptr<void, UnzClose> unz(unzOpen64(host.c_str()));
  if (!unz) return false;
  unz_global_info64 global;
  if (unzGetGlobalInfo64(unz.get(), &global) != UNZ_OK) return false;
  if (global.number_entry == 0) return true;
  for (int step = unzGoToFirstFile(unz.get()); step != UNZ_END_OF_LIST_OF_FILE; step = unzGoToNextFile(unz.get())) {
    if (step != UNZ_OK) return false;
    const std::optional<std::string> name = current_name(unz.get());
    if (!name) return false;
    visit(*name);
  }
  return true;
}

}  // namespace archiver
