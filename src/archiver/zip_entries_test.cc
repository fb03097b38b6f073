#include "archiver/zip_entries.h"

#include <gtest/gtest.h>

#include "testing/temp_drive.h"

namespace archiver {
namespace {

TEST(ZipEntries, NamesInIndexOrderAsUtf8) {
  const testkit::TempDrive dir;
  const std::filesystem::path path = dir.root() / "A.ZIP";
  {
    ZipPtr za = open_zip(path, ZIP_CREATE);
    ASSERT_TRUE(za);
    for (const char* name : {"WIN.INI", "\xC3\x89T\xC3\x89.TXT", "a.bat"})
      ASSERT_GE(zip_file_add(za.get(), name, zip_source_buffer(za.get(), "x", 1, 0), ZIP_FL_ENC_UTF_8), 0);
    ASSERT_EQ(zip_close(za.release()), 0);
  }
  const ZipPtr za = open_zip(path, ZIP_RDONLY);
  ASSERT_TRUE(za);
  EXPECT_EQ(entry_names(za.get()),
            (std::vector<std::optional<std::string>>{"WIN.INI", "\xC3\x89T\xC3\x89.TXT", "a.bat"}));
}

// The names of the archive at `path` as each_archive_entry_name visits them;
// nothing when it reports the archive unreadable.
std::optional<std::vector<std::optional<std::string>>> visited(const std::filesystem::path& path) {
  std::vector<std::optional<std::string>> names;
  const bool read = each_archive_entry_name(path, [&](const std::optional<std::string_view>& name) {
    names.push_back(name ? std::optional<std::string>(*name) : std::nullopt);
  });
  if (!read) return std::nullopt;
  return names;
}

// The names libzip gives for the archive at `path`; nothing when it cannot open it.
std::optional<std::vector<std::optional<std::string>>> libzip_names(const std::filesystem::path& path) {
  const ZipPtr za = open_zip(path, ZIP_RDONLY);
  if (!za) return std::nullopt;
  return entry_names(za.get());
}

// Plain archives are read without libzip and others through it: either way the
// names come as libzip gives them, and what libzip cannot open is unreadable.
TEST(ZipEntries, AnArchiveOfAnyFormIsVisitedAsLibzipNamesIt) {
  const testkit::TempDrive dir;
  struct Entry {
    const char* name;
    zip_flags_t encoding;
    const char* comment = nullptr;
  };
  const struct {
    const char* file;
    std::vector<Entry> entries;
    const char* archive_comment = nullptr;
  } archives[] = {
      {"PLAIN.ZIP", {{"WIN.INI", ZIP_FL_ENC_GUESS}, {"SYSTEM.INI", ZIP_FL_ENC_GUESS}, {"a b.bat", ZIP_FL_ENC_GUESS}}},
      {"UTF8.ZIP", {{"WIN.INI", ZIP_FL_ENC_GUESS}, {"\xC3\x89T\xC3\x89.TXT", ZIP_FL_ENC_UTF_8}}},
      {"CP437.ZIP", {{"\x82T\x82.TXT", ZIP_FL_ENC_CP437}, {"A.TXT", ZIP_FL_ENC_GUESS}}},
      {"NOTED.ZIP", {{"WIN.INI", ZIP_FL_ENC_GUESS}}, "an archive comment"},
      {"ENTRYNOTE.ZIP", {{"WIN.INI", ZIP_FL_ENC_GUESS, "an entry comment"}, {"B.INI", ZIP_FL_ENC_GUESS}}},
  };
  for (const auto& a : archives) {
    const std::filesystem::path path = dir.root() / a.file;
    {
      ZipPtr za = open_zip(path, ZIP_CREATE);
      ASSERT_TRUE(za);
      for (const Entry& e : a.entries) {
        const zip_int64_t i = zip_file_add(za.get(), e.name, zip_source_buffer(za.get(), "x", 1, 0), e.encoding);
        ASSERT_GE(i, 0) << a.file;
        if (e.comment) zip_file_set_comment(za.get(), i, e.comment, 16, 0);
      }
      if (a.archive_comment) zip_set_archive_comment(za.get(), a.archive_comment, 18);
      ASSERT_EQ(zip_close(za.release()), 0) << a.file;
    }
    ASSERT_TRUE(libzip_names(path)) << a.file;
    EXPECT_EQ(visited(path), libzip_names(path)) << a.file;
    EXPECT_EQ(visited(path)->size(), a.entries.size()) << a.file;
  }
  EXPECT_EQ(visited(dir.write("BROKEN.ZIP", "not an archive")), std::nullopt);
  EXPECT_EQ(visited(dir.root() / "NONE.ZIP"), std::nullopt);
  // A plain archive spoilt: its end cut off, or its end record counting one
  // entry more or fewer than its directory holds.
  const std::string whole = dir.read("PLAIN.ZIP").value();
  const std::size_t count_at = whole.size() - 22 + 8;
  std::vector<std::filesystem::path> spoilt{dir.write("CUT.ZIP", whole.substr(0, whole.size() - 30))};
  for (const char count : {'\x02', '\x04'}) {
    std::string bytes = whole;
    bytes[count_at] = bytes[count_at + 2] = count;
    spoilt.push_back(dir.write(std::string("COUNT") + char('0' + count) + ".ZIP", bytes));
  }
  for (const auto& path : spoilt) EXPECT_EQ(visited(path), libzip_names(path)) << path;
  EXPECT_EQ(visited(spoilt[0]), std::nullopt);
}

TEST(ZipEntries, AnythingButAnArchiveOpensToNullWithTheError) {
  const testkit::TempDrive dir;
  int error = 0;
  EXPECT_FALSE(open_zip(dir.write("BROKEN.ZIP", "not an archive"), ZIP_RDONLY, &error));
  EXPECT_EQ(error, ZIP_ER_NOZIP);
  EXPECT_FALSE(open_zip(dir.root() / "NONE.ZIP", ZIP_RDONLY, &error));
  EXPECT_EQ(error, ZIP_ER_NOENT);
}

}  // namespace
}  // namespace archiver
