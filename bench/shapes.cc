/*
 * Describes the files and include entries of each drive shape without touching the disk. A builder
 * turns a count into a layout whose names and sizes follow from running numbers alone, so the same
 * count gives the same drive and a larger one extends it. Three of the shapes share one builder
 * and differ in prefix and size function. The table at the end ties each builder to its unit and
 * default count.
 */
#include "shapes.h"

#include <cmath>
#include <cstdint>

namespace bench {

namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;
constexpr int kDeepFiles = 10;
constexpr int kEntryFiles = 10;

// A number spread evenly on a log scale from `low` to `high`, the same for `i` every run.
std::size_t log_size(std::size_t i, std::size_t low, std::size_t high) {
  // The product modulo 1000003 scatters successive numbers over 0 up to but not including 1. From
  // 1 KiB to 256 KiB, i = 0 gives u = 0 and 1 KiB; i = 1 gives u of about 0.428 and some 10.7 KiB.
  // `high` itself is not reached.
  const double u = static_cast<double>((i * 2654435761U) % 1000003) / 1000003.0;
  return static_cast<std::size_t>(static_cast<double>(low) * std::pow(static_cast<double>(high) / low, u));
}

// One file in twenty is 1 MB; the rest from 1 KB to 256 KB: about 95 KB on average.
std::size_t mixed_size(std::size_t i) { return i % 20 == 19 ? kMiB : log_size(i, kKiB, 256 * kKiB); }

// Pads with zeros but never cuts: ("W", 42, 6) gives W000042, while a number wider than `width`
// lengthens the name.
std::string numbered(const std::string& prefix, std::size_t n, std::size_t width) {
  std::string digits = std::to_string(n);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return prefix + digits;
}

std::string lower(std::string text) {
  // The cast to unsigned char matters because tolower is undefined for negative values other than
  // EOF.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

const std::string kSystem = "C:\\WINDOWS\\SYSTEM\\";

// `count` files in C:\WINDOWS\SYSTEM named by one entry.
Layout one_folder(std::size_t count, const std::string& prefix, std::size_t (*size)(std::size_t)) {
  Layout layout;
  for (std::size_t i = 0; i < count; ++i) {
    // Prefix and digits fill seven characters, within the eight a DOS name allows.
    const std::string name = numbered(prefix, i, 7 - prefix.size()) + ".DAT";
    layout.files.push_back({kSystem, "WINDOWS/SYSTEM", name, name, size(i)});
  }
  layout.entries.push_back(kSystem + "*.*");
  return layout;
}

Layout mixed(std::size_t count) { return one_folder(count, "W", mixed_size); }
Layout tiny(std::size_t count) {
  return one_folder(count, "T", [](std::size_t) -> std::size_t { return 100; });
}
Layout big(std::size_t count) {
  return one_folder(count, "B", [](std::size_t) -> std::size_t { return 200 * kMiB; });
}

Layout deep(std::size_t count) {
  Layout layout;
  for (std::size_t e = 0; e < count; ++e) {
    std::string dos = "C:\\DEEP\\" + numbered("G", e / 10, 3) + "\\" + numbered("S", e % 10, 1) + "\\";
    for (int level = 4; level <= 10; ++level) dos += "L" + std::to_string(level) + "\\";
    std::string host = lower(dos.substr(3, dos.size() - 4));
    for (char& c : host) c = c == '\\' ? '/' : c;
    for (int k = 0; k < kDeepFiles; ++k) {
      // The number runs on across folders, so names stay unique when the saved copies share one
      // folder: entry 57, file 3 is d000573.dat.
      const std::size_t i = e * kDeepFiles + k;
      // The listing gives the name as the host spells it, and the save keeps it so.
      const std::string name = lower(numbered("D", i, 6) + ".DAT");
      layout.files.push_back({dos, host, name, name, mixed_size(i)});
    }
    layout.entries.push_back(dos + "*.*");
  }
  return layout;
}

Layout entries(std::size_t count) {
  Layout layout;
  for (std::size_t e = 0; e < count; ++e) {
    const std::string stem = numbered("E", e, 5);
    for (int k = 0; k < kEntryFiles; ++k) {
      const std::string name = stem + std::to_string(k) + ".DAT";
      layout.files.push_back({kSystem, "WINDOWS/SYSTEM", name, name, log_size(e * kEntryFiles + k, kKiB, 16 * kKiB)});
    }
    // The ? stands for the last digit only: entry 12 is E00012?.DAT and takes E000120.DAT to
    // E000129.DAT, none of its neighbours' files.
    layout.entries.push_back(kSystem + stem + "?.DAT");
  }
  return layout;
}

Layout groups(std::size_t count) {
  Layout layout;
  // Counting starts at 1 because group 0 marks an ordinary text file.
  for (std::size_t g = 1; g <= count; ++g) {
    const std::string name = numbered("G", g, 4) + ".GRP";
    layout.files.push_back({"C:\\WINDOWS\\", "WINDOWS", name, name, 0, static_cast<int>(g)});
  }
  // With no entries, this flag is what gets the files listed, through PROGMAN.INI.
  layout.progman = true;
  return layout;
}

}  // namespace

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all{
      {"mixed", "files", 1000, mixed},      {"tiny", "files", 5000, tiny},     {"deep", "entries", 100, deep},
      {"entries", "entries", 500, entries}, {"groups", "groups", 200, groups}, {"big", "files", 3, big},
  };
  return all;
}

}  // namespace bench
