#include "bench_drive.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "child.h"

namespace bench {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;
constexpr std::size_t kPoolSize = 3 * kMiB;

std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  return x ^ (x >> 33);
}

// Text of words from a small vocabulary, in lines ended by CR LF: it deflates to
// about a third, like the settings and help texts of an installation.
std::string make_pool(int config) {
  std::vector<std::string> words;
  for (std::uint64_t w = 0; w < 300; ++w) {
    std::string word;
    const std::uint64_t h = mix(w * 977 + static_cast<std::uint64_t>(config));
    for (std::uint64_t c = 0; c < 2 + h % 9; ++c) word += static_cast<char>('a' + mix(h + c) % 26);
    words.push_back(word);
  }
  std::string pool;
  pool.reserve(kPoolSize + 64);
  for (std::uint64_t i = 0; pool.size() < kPoolSize; ++i) {
    pool += words[mix(i + 1000003ULL * static_cast<std::uint64_t>(config)) % words.size()];
    pool += i % 12 == 11 ? "\r\n" : " ";
  }
  return pool;
}

const std::string& pool(int config) {
  static const std::string pools[2] = {make_pool(1), make_pool(2)};
  return pools[config == 1 ? 0 : 1];
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string dos_windows_dir() { return "C:\\WINDOWS\\SYSTEM\\"; }

// Lines joined with CR LF, as a DOS settings file holds them.
std::string ini_text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace

std::vector<DriveFile> drive_files(std::size_t count) {
  std::vector<DriveFile> files;
  for (std::size_t i = 0; i < count; ++i) {
    // One file in twenty is 1 MB; the rest spread evenly on a log scale from 1 KB
    // to 256 KB: about 95 KB on average.
    std::size_t size = kMiB;
    if (i % 20 != 19) {
      const double u = static_cast<double>(mix(i) % 1000000) / 1000000.0;
      size = static_cast<std::size_t>(static_cast<double>(kKiB) * std::pow(256.0, u));
    }
    const std::string digits = std::to_string(i);
    std::string name(1 + 5 - std::min<std::size_t>(5, digits.size()), '0');
    name[0] = 'W';
    files.push_back({name + digits + ".DAT", size});
  }
  return files;
}

std::string file_content(const DriveFile& file, int config) {
  const std::string& text = pool(config);
  const std::size_t offset = mix(std::hash<std::string>()(file.name)) % (text.size() - file.size);
  return text.substr(offset, file.size);
}

void write_files(const std::vector<DriveFile>& files, int config, const fs::path& dir) {
  for (const DriveFile& f : files) write_file(dir / f.name, file_content(f, config));
}

BenchDrive::BenchDrive(fs::path root, std::size_t count, bool compressed, const fs::path& pkzip)
    : root_(std::move(root)), files_(drive_files(count)), compressed_(compressed) {
  fs::remove_all(root_);
  fs::create_directories(windows_dir());
  fs::create_directories(config_dir(1));
  fs::create_directories(config_dir(2));
  write_file(root_ / "WINDOWS" / "SWDUSER.INI", ini_text({"[SWDUSER]", "Last_User=BENCH"}));
  write_file(root_ / "SWD" / "INCLGLBL.INI", ini_text({"[INCLUDE]", "Number=1", "P1=" + dos_windows_dir() + "*.*"}));
  write_settings(compressed);
  write_files(files_, 1, windows_dir());
  write_files(files_, 2, config_dir(2));
  write_config2_list();
  if (!compressed) return;
  const ChildResult packed =
      run_child({pkzip.string(), "C:\\SWD\\SWD2\\SWD2.ZIP", "C:\\SWD\\SWD2\\*.*"}, environment(), root_);
  if (packed.status != 0) throw std::runtime_error("PKZIP.EXE failed: " + packed.output);
  for (const DriveFile& f : files_) fs::remove(config_dir(2) / f.name);
}

std::vector<std::string> BenchDrive::environment() const {
  return {"SWD_DRIVE_C=" + root_.string(), "SWDWINPATH=C:\\WINDOWS", "SWDPATH=C:\\SWD", "SWDUSER=BENCH",
          "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
}

fs::path BenchDrive::config_dir(int config) const { return root_ / "SWD" / ("SWD" + std::to_string(config)); }

void BenchDrive::write_settings(bool compressed) const {
  write_file(root_ / "SWD" / "KTOSWD.INI",
             ini_text({"[Swapdesk_Setup]", "Active1=-1", "Active2=-1", "SWD_CURRENT=1",
                       std::string("Compress_Configs=") + (compressed ? "1" : "0")}));
}

void BenchDrive::make_config1_current() const { write_settings(compressed_); }

void BenchDrive::write_config2_list() const {
  std::vector<std::string> lines{"[COPY_FILES]"};
  for (std::size_t k = 1; k <= files_.size(); ++k) {
    const std::string n = std::to_string(k);
    lines.push_back(std::string(1, 'S').append(n).append("=").append(files_[k - 1].name));
    lines.push_back(std::string(1, 'D').append(n).append("=").append(dos_windows_dir()).append(files_[k - 1].name));
  }
  lines.push_back("NUMBER=" + std::to_string(files_.size()));
  write_file(root_ / "SWD" / "FILES2.INI", ini_text(lines));
}

std::string BenchDrive::check_switched() const {
  if (read_file(root_ / "SWD" / "KTOSWD.INI").find("SWD_CURRENT=2\r\n") == std::string::npos)
    return "SWD_CURRENT is not 2";
  const std::string list = read_file(root_ / "SWD" / "FILES1.INI");
  if (list.find("NUMBER=" + std::to_string(files_.size()) + "\r\n") == std::string::npos)
    return "FILES1.INI does not count every file";
  for (const DriveFile& f : files_) {
    if (list.find("=" + dos_windows_dir() + f.name + "\r\n") == std::string::npos)
      return "FILES1.INI lacks " + f.name;
    if (read_file(windows_dir() / f.name) != file_content(f, 2)) return f.name + " was not restored";
    if (fs::exists(config_dir(1) / f.name) == compressed_) return f.name + ": configuration 1 is not as kept";
    if (fs::exists(config_dir(2) / f.name) == compressed_) return f.name + ": configuration 2 is not as kept";
  }
  if (compressed_ && !fs::exists(config_dir(1) / "SWD1.ZIP")) return "SWD1.ZIP is missing";
  return "";
}

}  // namespace bench
