#include "archiver/zip_names.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archiver/zip_entries.h"
#include "testing/temp_drive.h"

namespace archiver {
namespace {

// One stored entry of a hand-made archive: its name's bytes as stored, its
// general purpose flags and its extra fields (in both headers).
struct RawEntry {
  RawEntry(std::string n, std::uint16_t f = 0, std::string x = {})
      : name(std::move(n)), flags(f), extra(std::move(x)) {}
  std::string name;
  std::uint16_t flags;
  std::string extra;
};

void put16(std::string& out, std::uint32_t v) {
  out += {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
std::uint32_t crc_of(std::string_view bytes) {
  return crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
}

// An archive of stored entries holding "x" each, laid out byte by byte so that
// names, flags and extra fields are exactly as given.
std::string raw_archive(const std::vector<RawEntry>& entries) {
  std::string local, central;
  for (const RawEntry& e : entries) {
    const std::uint32_t offset = static_cast<std::uint32_t>(local.size());
    const auto common = [&](std::string& out) {
      put16(out, 20), put16(out, e.flags), put16(out, 0), put16(out, 0), put16(out, 0x21);
      put32(out, crc_of("x")), put32(out, 1), put32(out, 1);
      put16(out, static_cast<std::uint32_t>(e.name.size())), put16(out, static_cast<std::uint32_t>(e.extra.size()));
    };
    put32(local, 0x04034b50);
    common(local);
    local += e.name + e.extra + "x";
    put32(central, 0x02014b50);
    put16(central, 20);
    common(central);
    put16(central, 0), put16(central, 0), put16(central, 0), put32(central, 0), put32(central, offset);
    central += e.name + e.extra;
  }
  std::string end;
  put32(end, 0x06054b50), put16(end, 0), put16(end, 0);
  put16(end, static_cast<std::uint32_t>(entries.size())), put16(end, static_cast<std::uint32_t>(entries.size()));
  put32(end, static_cast<std::uint32_t>(central.size())), put32(end, static_cast<std::uint32_t>(local.size()));
  put16(end, 0);
  return local + central + end;
}

// An Info-ZIP Unicode path field naming `utf8`, written for the stored name
// whose CRC is `crc`.
std::string unicode_path(std::uint32_t crc, const std::string& utf8) {
  std::string field;
  put16(field, 0x7075), put16(field, static_cast<std::uint32_t>(5 + utf8.size()));
  field += '\1';
  put32(field, crc);
  return field + utf8;
}

// The names of an archive as each_stored_name gives them; nothing when it
// gives up on the archive.
std::optional<std::vector<std::string>> stored_names(const std::filesystem::path& path) {
  std::vector<std::string> names;
  if (!each_stored_name(path, [&](std::string_view name) { names.emplace_back(name); })) return std::nullopt;
  return names;
}

// The same through libzip, the reader of the archiver.
std::optional<std::vector<std::string>> libzip_names(const std::filesystem::path& path) {
  const ZipPtr za = open_zip(path, ZIP_RDONLY);
  if (!za) return std::nullopt;
  std::vector<std::string> names;
  for (const std::optional<std::string>& name : entry_names(za.get())) names.push_back(name.value_or("<none>"));
  return names;
}

const std::uint16_t kUtf8 = 1 << 11;

TEST(ZipNames, NamesAsLibzipDecodesThem) {
  const std::string ete = "\xC3\x89T\xC3\x89.TXT";
  const struct {
    const char* what;
    RawEntry entry;
    std::optional<std::vector<std::string>> names;
  } cases[] = {
      {"7-bit", {"WIN.INI"}, {{"WIN.INI"}}},
      {"flagged UTF-8", {ete, kUtf8}, {{ete}}},
      {"UTF-8 not flagged", {ete}, {{ete}}},
      {"code page 437", {"\x8E\xB5.INI"}, {{"\xC3\x84\xE2\x95\xA1.INI"}}},
      {"Unicode path of this name", {"\x8E.INI", 0, unicode_path(crc_of("\x8E.INI"), "\xC3\x84PFEL.INI")},
       {{"\xC3\x84PFEL.INI"}}},
      {"Unicode path of another name", {"\x8E.INI", 0, unicode_path(crc_of("A.INI"), "\xC3\x84PFEL.INI")},
       {{"\xC3\x84.INI"}}},
      {"flagged but not UTF-8", {"\xFF.INI", kUtf8}, std::nullopt},
      {"flagged, with a Unicode path", {ete, kUtf8, unicode_path(crc_of(ete), "OTHER.TXT")}, {{"OTHER.TXT"}}},
  };
  const testkit::TempDrive dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path path = dir.write("A.ZIP", raw_archive({{"FIRST.INI"}, c.entry}));
    std::optional<std::vector<std::string>> expected = c.names;
    if (expected) expected->insert(expected->begin(), "FIRST.INI");
    EXPECT_EQ(stored_names(path), expected);
    EXPECT_EQ(libzip_names(path), expected);
  }
}

TEST(ZipNames, AnArchiveThatCannotBeReadToItsEndGivesNoAnswer) {
  const testkit::TempDrive dir;
  const std::string whole = raw_archive({{"A.INI"}, {"B.INI"}});
  EXPECT_EQ(stored_names(dir.write("WHOLE.ZIP", whole)), (std::vector<std::string>{"A.INI", "B.INI"}));
  EXPECT_EQ(stored_names(dir.write("NOZIP.ZIP", "not an archive")), std::nullopt);
  EXPECT_EQ(stored_names(dir.root() / "NONE.ZIP"), std::nullopt);
  // The second central record's signature damaged: the first name may have
  // been seen, but the archive is no answer.
  std::string damaged = whole;
  const std::size_t second = damaged.rfind(std::string("PK\x01\x02", 4));
  damaged[second + 2] = 'X';
  EXPECT_EQ(stored_names(dir.write("DAMAGED.ZIP", damaged)), std::nullopt);
}

TEST(ZipNames, ACentralDirectoryOfManyWindowsIsReadWhole) {
  // 2,000 records of 66 to 265 bytes: the directory spans several of the
  // reader's windows, and names as well as fixed fields straddle their edges.
  std::vector<RawEntry> entries;
  std::vector<std::string> expected;
  for (int i = 0; i < 2000; ++i) {
    expected.push_back(std::string(15 + i % 200, static_cast<char>('A' + i % 26)) + std::to_string(10000 + i));
    entries.emplace_back(expected.back());
  }
  const testkit::TempDrive dir;
  const std::filesystem::path path = dir.write("MANY.ZIP", raw_archive(entries));
  EXPECT_EQ(stored_names(path), expected);
  EXPECT_EQ(libzip_names(path), expected);
}

}  // namespace
}  // namespace archiver
