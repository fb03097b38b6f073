/*
 * Generates file contents from a file's description and a configuration number, and writes them to
 * disk. Text is cut from one of two large pools of made-up words, one for each configuration,
 * while group files are built from numbered items. No clock or random device is involved, so a
 * later call with the same arguments gives the same bytes to compare with.
 */
#include "drive_files.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <stdexcept>

#include "group_file.h"

namespace bench {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kPoolSize = 3 * kMiB;
// Larger files are pieced together from stretches of the pool of this size.
constexpr std::size_t kPiece = kMiB;

// Scrambles a number so that neighbouring inputs give unrelated results; the unsigned products
// wrap by design.
std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  return x ^ (x >> 33);
}

std::string make_pool(int config) {
  std::vector<std::string> words;
  for (std::uint64_t w = 0; w < 300; ++w) {
    std::string word;
    const std::uint64_t h = mix(w * 977 + static_cast<std::uint64_t>(config));
    // h % 9 is 0 to 8, so words have 2 to 10 letters.
    for (std::uint64_t c = 0; c < 2 + h % 9; ++c) word += static_cast<char>('a' + mix(h + c) % 26);
    words.push_back(word);
  }
  std::string pool;
  // The last round adds at most 12 bytes to a pool still short of its size, so the 64 spare bytes
  // prevent a reallocation.
  pool.reserve(kPoolSize + 64);
  for (std::uint64_t i = 0; pool.size() < kPoolSize; ++i) {
    pool += words[mix(i + 1000003ULL * static_cast<std::uint64_t>(config)) % words.size()];
    pool += i % 12 == 11 ? "\r\n" : " ";
  }
  return pool;
}

const std::string& pool(int config) {
  // Both pools are made once, at the first call, and live until the program ends, so the returned
  // reference stays valid.
  static const std::string pools[2] = {make_pool(1), make_pool(2)};
  return pools[config == 1 ? 0 : 1];
}

std::string text_content(const DriveFile& file, int config) {
  const std::string& text = pool(config);
  const std::uint64_t seed = std::hash<std::string>()(file.name);
  std::string content;
  content.reserve(file.size);
  for (std::uint64_t piece = 0; content.size() < file.size; ++piece) {
    // A 2.5 MiB file takes pieces of 1, 1 and 0.5 MiB. The pool holds at least 3 MiB, so the
    // modulus below is at least 2 MiB and no stretch runs past the pool's end.
    const std::size_t length = std::min(kPiece, file.size - content.size());
    content.append(text, mix(seed + piece) % (text.size() - length), length);
  }
  return content;
}

std::string group_content(const DriveFile& file, int config) {
  // Configuration 1 has plain titles such as "Item 3"; configuration 2 has "Item 3 2".
  const std::string suffix = config == 1 ? "" : " " + std::to_string(config);
  std::vector<demo::GroupItem> items;
  for (int i = 1; i <= 8; ++i) {
    const std::string n = std::to_string(i);
    items.push_back({"Item " + n + suffix, "C:\\APPS\\PROG" + n + ".EXE G" + std::to_string(file.group) + suffix});
  }
  return demo::group_file("Group " + std::to_string(file.group) + suffix, items);
}

}  // namespace

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string file_content(const DriveFile& file, int config) {
  return file.group ? group_content(file, config) : text_content(file, config);
}

void write_files(const std::vector<DriveFile>& files, int config, const fs::path& root, bool flat) {
  for (const DriveFile& f : files) {
    const fs::path path = flat ? root / f.name : root / f.relative();
    fs::create_directories(path.parent_path());
    write_file(path, file_content(f, config));
  }
}

}  // namespace bench
