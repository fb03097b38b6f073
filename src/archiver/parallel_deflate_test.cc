#include "archiver/parallel_deflate.h"

#include <zlib.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archiver/zip_writer.h"
#include "dos/error.h"
#include "testing/child.h"
#include "testing/temp_drive.h"

namespace archiver {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBlock = ParallelDeflate::kBlock;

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

// The size of the bytes deflated in one piece by one thread.
std::size_t deflated_whole(const std::string& bytes) {
  z_stream zs{};
  deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, static_cast<uLong>(bytes.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  const std::size_t size = zs.total_out;
  deflateEnd(&zs);
  return size;
}

// The raw deflate stream inflated, when it is one whole stream of `size` bytes.
std::string inflated(const std::string& deflated, std::size_t size) {
  std::string out(size, '\0');
  z_stream zs{};
  inflateInit2(&zs, -MAX_WBITS);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  zs.avail_in = static_cast<uInt>(deflated.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const bool whole = inflate(&zs, Z_FINISH) == Z_STREAM_END && zs.avail_in == 0;
  inflateEnd(&zs);
  return whole ? out : "not one whole stream";
}

// The files at the host paths, each in its folder.
FileList list_of(const std::vector<fs::path>& hosts) {
  FileList files;
  for (const fs::path& host : hosts) {
    files.add_folder(host.parent_path(), "");
    files.add(host.filename().string());
  }
  return files;
}

// Every file of the list, in its order.
std::vector<std::uint32_t> all_of(const FileList& files) {
  std::vector<std::uint32_t> order(files.size());
  std::iota(order.begin(), order.end(), 0);
  return order;
}

std::string read_entry(zip_t* za, const std::string& name, std::size_t size) {
  std::string back(size, '\0');
  zip_file_t* zf = zip_fopen(za, name.c_str(), 0);
  if (zf == nullptr) return "cannot open";
  const zip_int64_t n = zip_fread(zf, back.data(), back.size() + 1);
  if (zip_fclose(zf) != 0) return "bad CRC";
  return n == static_cast<zip_int64_t>(size) ? back : "wrong size";
}

std::uint32_t crc_of(const std::string& bytes) {
  return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Reads the file's stream to its end: its bytes, and the stream as read() gives it.
struct ReadBack {
  std::string bytes;
  ParallelDeflate::Stream stream;
};
ReadBack read_back(ParallelDeflate& pool, std::size_t file) {
  ReadBack back;
  back.stream = pool.read(file, [&](const char* data, std::size_t size) {
    back.bytes.append(data, size);
    return true;
  });
  return back;
}

// Packs the files through the pool's streams into a real archive on `threads`
// threads: each stream gives the CRC and size of its file, Info-ZIP finds the
// archive clean and each entry reads back whole, with its CRC, as one deflate
// stream hardly larger than that of the file deflated whole, as each block
// reaches back into the one before.
void pack_and_check(const testkit::TempDrive& top, const std::map<std::string, std::string>& files, unsigned threads) {
  std::vector<fs::path> hosts;
  for (const auto& [name, bytes] : files) hosts.push_back(top.root() / name);
  const FileList list = list_of(hosts);
  const fs::path archive = top.root() / ("A" + std::to_string(threads) + ".ZIP");
  {
    ParallelDeflate pool(6, list, all_of(list), threads);
    ZipWriter writer(archive);
    ASSERT_TRUE(writer.ok()) << writer.error();
    std::size_t file = 0;
    for (const auto& [name, bytes] : files) {
      EXPECT_EQ(pool.look(file).error, 0) << name;
      EXPECT_EQ(pool.look(file).size, bytes.size()) << name;
      ZipEntryHead head;
      head.name = name;
      head.size = bytes.size();
      ASSERT_TRUE(writer.begin(head)) << writer.error();
      const ParallelDeflate::Stream s =
          pool.read(file++, [&](const char* data, std::size_t size) { return writer.write(data, size); });
      ASSERT_EQ(s.error, 0) << name;
      EXPECT_EQ(s.size, bytes.size()) << name;
      EXPECT_EQ(s.crc, crc_of(bytes)) << name;
      ASSERT_TRUE(writer.end(s.size, s.crc)) << writer.error();
    }
    ASSERT_TRUE(writer.commit("")) << writer.error();
  }
  EXPECT_EQ(testkit::run({.program = "unzip", .args = {"-tq", archive.string()}}).status, 0) << threads;
  zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, nullptr);
  ASSERT_NE(za, nullptr);
  for (const auto& [name, bytes] : files) {
    zip_stat_t st;
    ASSERT_EQ(zip_stat(za, name.c_str(), 0, &st), 0) << name;
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE) << name;
    const std::size_t whole = deflated_whole(bytes);
    EXPECT_LE(st.comp_size, whole + whole / 100 + 16 * (bytes.size() / kBlock + 1)) << name;
    EXPECT_TRUE(read_entry(za, name, bytes.size()) == bytes) << name << " on " << threads << " threads";
  }
  zip_discard(za);
}

// Files of every size the pool meets, small, empty, exactly one block and of
// many blocks deflated in parallel, on one thread and on several. In name
// order the first three files need larger and larger windows, so one thread's
// deflater is made again for each.
TEST_F(ParallelDeflateTest, ArchiveOfPoolStreamsReadsBackWhole) {
  const std::map<std::string, std::string> files{{"A.INI", text(100)},
                                                 {"B.INI", text(5000)},
                                                 {"EMPTY.INI", ""},
                                                 {"ONE.INI", "x"},
                                                 {"TEXT.INI", text(300000)},
                                                 {"RANDOM.BIN", random_bytes(700000)},
                                                 {"BLOCK.BIN", text(kBlock)},
                                                 {"BLOCKS.BIN", random_bytes(3 * kBlock)},
                                                 {"LARGE.BIN", text(5 * kBlock + 7) + random_bytes(kBlock / 3)}};
  for (const auto& [name, bytes] : files) top_.write(name, bytes);
  for (const unsigned threads : {1u, 4u}) pack_and_check(top_, files, threads);
}

// Small files go many to a step of up to kSmallStep input bytes, and the
// deflated blocks ahead of libzip stay within a budget for each thread: files
// that fill a step exactly, that pass it by a byte, that are each larger than a
// step, more files than a step takes, and more deflated bytes than one
// thread's budget all come back whole, on one thread and on several.
TEST_F(ParallelDeflateTest, StepsAndBudgetEdgesReadBackWhole) {
  constexpr std::size_t kStep = ParallelDeflate::kSmallStep;
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
      {"step filled exactly", {text(kStep / 2), random_bytes(kStep / 2), text(kStep), "x"}},
      {"step passed by a byte", {text(kStep - 1), text(2), random_bytes(kStep + 1), text(kStep - 1)}},
      {"each larger than a step", std::vector<std::string>(12, random_bytes(kStep + 4000))},
      {"many tiny files", std::vector<std::string>(300, text(60))},
      {"more than the budget", std::vector<std::string>(40, random_bytes(3 * ParallelDeflate::kBudgetPerThread / 8))},
  };
  for (const auto& [what, contents] : cases) {
    SCOPED_TRACE(what);
    const testkit::TempDrive top;
    std::map<std::string, std::string> files;
    for (std::size_t i = 0; i < contents.size(); ++i) {
      const std::string name = "F" + std::to_string(1000 + i) + ".DAT";
      top.write(name, contents[i]);
      files.emplace(name, contents[i]);
    }
    for (const unsigned threads : {1u, 3u}) pack_and_check(top, files, threads);
  }
}

// A stream read on its own gives the deflated file, its CRC and size; a file
// that cannot be read is told by its DOS error, a stream is read once, and one
// whose reader stops ends there.
TEST_F(ParallelDeflateTest, ReadGivesTheStreamItsCrcAndSizeOnce) {
  const std::string bytes = text(2 * kBlock + 100);
  fs::create_directories(top_.root() / "DIR");
  const FileList list = list_of({top_.write("AGAIN.INI", bytes), top_.root() / "MISSING.INI", top_.root() / "DIR",
                                 top_.write("STOP.INI", bytes)});
  ParallelDeflate pool(6, list, all_of(list), 3);
  EXPECT_EQ(pool.look(1).error, dos::kFileNotFound);
  EXPECT_EQ(pool.look(2).error, dos::kPathFileAccessError);
  const ReadBack whole = read_back(pool, 0);
  EXPECT_EQ(whole.stream.error, 0);
  EXPECT_EQ(whole.stream.size, bytes.size());
  EXPECT_EQ(whole.stream.crc, crc_of(bytes));
  EXPECT_TRUE(inflated(whole.bytes, bytes.size()) == bytes);
  EXPECT_EQ(read_back(pool, 0).stream.error, ZIP_ER_INUSE) << "read once";
  int blocks = 0;
  const ParallelDeflate::Stream stopped = pool.read(3, [&](const char*, std::size_t) { return ++blocks < 2; });
  EXPECT_EQ(stopped.error, ParallelDeflate::kStopped);
  EXPECT_EQ(blocks, 2);
}

// A file gone by the time its turn to be read comes (on one thread, the first
// file's blocks fill the budget, so the second waits until they are read) fails
// its stream with the open's error and the system's, while the file before it
// reads whole.
TEST_F(ParallelDeflateTest, FileGoneBeforeItsTurnFailsItsStreamWithTheError) {
  const std::string bytes = random_bytes(3 * kBlock);
  const fs::path gone = top_.write("GONE.INI", text(500));
  const FileList list = list_of({top_.write("FIRST.BIN", bytes), gone});
  ParallelDeflate pool(6, list, all_of(list), 1);
  ASSERT_EQ(pool.look(1).error, 0);
  fs::remove(gone);
  const ReadBack whole = read_back(pool, 0);
  EXPECT_EQ(whole.stream.error, 0);
  EXPECT_TRUE(inflated(whole.bytes, bytes.size()) == bytes);
  const ReadBack failed = read_back(pool, 1);
  EXPECT_EQ(failed.stream.error, ZIP_ER_OPEN);
  EXPECT_EQ(failed.stream.sys_error, ENOENT);
}

}  // namespace
}  // namespace archiver
