#include "archiver/parallel_deflate.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "testing/child.h"
#include "testing/temp_drive.h"

namespace archiver {
namespace {

namespace fs = std::filesystem;

class ParallelDeflateTest : public ::testing::Test {
 protected:
  testkit::TempDrive top_;
};

std::string random_bytes(std::size_t n) {
  std::mt19937 gen(7);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(gen());
  return bytes;
}

std::string text(std::size_t n) {
  std::string t;
  while (t.size() < n) t += "[windows]\r\nload=progman.exe " + std::to_string(t.size()) + "\r\n";
  return t.substr(0, n);
}

// Files of every kind the pool meets, packed through its sources into a real
// archive: each entry reads back whole with its CRC; the file too large for the
// pool is left to libzip (no source).
TEST_F(ParallelDeflateTest, ArchiveOfPoolSourcesReadsBackWhole) {
  const std::map<std::string, std::string> files{{"EMPTY.INI", ""},
                                                 {"ONE.INI", "x"},
                                                 {"TEXT.INI", text(300000)},
                                                 {"RANDOM.BIN", random_bytes(700000)},
                                                 {"EXACT.BIN", text(1 << 20)}};
  const fs::path archive = top_.root() / "A.ZIP";
  {
    ParallelDeflate pool(6);
    int code = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE, &code);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, bytes] : files) {
      zip_error_t error;
      zip_error_init(&error);
      zip_source_t* src = pool.add(top_.write(name, bytes), &error);
      ASSERT_NE(src, nullptr) << name;
      const zip_int64_t index = zip_file_add(za, name.c_str(), src, 0);
      ASSERT_GE(index, 0);
      ASSERT_EQ(zip_set_file_compression(za, index, ZIP_CM_DEFLATE, 6), 0);
    }
    zip_error_t error;
    zip_error_init(&error);
    EXPECT_EQ(pool.add(top_.write("LARGE.BIN", text((1 << 20) + 1)), &error), nullptr);
    EXPECT_EQ(zip_error_code_zip(&error), ZIP_ER_OK) << "too large is no error";
    EXPECT_EQ(pool.add(top_.root() / "MISSING.INI", &error), nullptr);
    EXPECT_EQ(zip_error_code_zip(&error), ZIP_ER_OPEN);
    ASSERT_EQ(zip_close(za), 0) << zip_strerror(za);
  }
  EXPECT_EQ(testkit::run({.program = "unzip", .args = {"-tq", archive.string()}}).status, 0);
  int code = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  ASSERT_NE(za, nullptr);
  for (const auto& [name, bytes] : files) {
    zip_stat_t st;
    ASSERT_EQ(zip_stat(za, name.c_str(), 0, &st), 0) << name;
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE) << name;
    std::string back(bytes.size(), '\0');
    zip_file_t* zf = zip_fopen(za, name.c_str(), 0);
    ASSERT_NE(zf, nullptr);
    EXPECT_EQ(zip_fread(zf, back.data(), back.size() + 1), static_cast<zip_int64_t>(bytes.size())) << name;
    EXPECT_EQ(zip_fclose(zf), 0) << name << ": CRC";
    EXPECT_EQ(back, bytes) << name;
  }
  zip_discard(za);
}

// A source read again after its data was freed deflates the file once more.
TEST_F(ParallelDeflateTest, ASourceReadTwiceGivesTheSameDeflatedFile) {
  const std::string bytes = text(200000);
  ParallelDeflate pool(6);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = pool.add(top_.write("AGAIN.INI", bytes), &error);
  ASSERT_NE(src, nullptr);
  std::string first, second;
  for (std::string* out : {&first, &second}) {
    ASSERT_EQ(zip_source_open(src), 0);
    char buffer[4096];
    zip_int64_t n;
    while ((n = zip_source_read(src, buffer, sizeof buffer)) > 0) out->append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(zip_source_close(src), 0);
  }
  EXPECT_EQ(first, second);
  std::string inflated(bytes.size(), '\0');
  z_stream zs{};
  ASSERT_EQ(inflateInit2(&zs, -MAX_WBITS), Z_OK);
  zs.next_in = reinterpret_cast<Bytef*>(first.data());
  zs.avail_in = static_cast<uInt>(first.size());
  zs.next_out = reinterpret_cast<Bytef*>(inflated.data());
  zs.avail_out = static_cast<uInt>(inflated.size());
  EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
  inflateEnd(&zs);
  EXPECT_EQ(inflated, bytes);
  zip_stat_t st;
  ASSERT_EQ(zip_source_stat(src, &st), 0);
  EXPECT_EQ(st.size, bytes.size());
  EXPECT_EQ(st.crc, crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
  zip_source_free(src);
}

}  // namespace
}  // namespace archiver
