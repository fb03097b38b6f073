/*
 * A test makes a DriveCopy, hands it to run_program, which starts a built program with the demo's
 * variables, and then looks at the result through host, ini_value and zip_entries. The tests may
 * change the copy freely, since the source tree is only read from here. The readers report a file
 * they can't open as an empty result and leave it to the test to fail.
 */
#include "demo_support.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <fstream>

// POSIX has the program declare this variable itself.
extern char** environ;

namespace demo {
namespace {

std::string upper(std::string_view text) {
  // The lambda takes unsigned char because toupper is undefined for negative values, which bytes
  // above 127 can be as plain char.
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
  return out;
}

unsigned word_at(const std::string& bytes, std::size_t at) {
  // Low byte first: 0x34 0x12 gives 0x1234. The casts prevent sign extension, and the caller must
  // ensure that at + 1 is inside the string.
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

}  // namespace

std::filesystem::path source_drive() { return std::filesystem::path(SWD_DEMO_DIR) / "drive"; }

// root_ is built from top_, so top_ must stay declared before it in the class.
DriveCopy::DriveCopy() : root_(top_.root() / "c") {
  std::filesystem::copy(source_drive(), root_, std::filesystem::copy_options::recursive);
}

std::filesystem::path DriveCopy::host(std::string_view dos_path) const {
  std::filesystem::path p = root_;
  // A path shorter than three characters makes substr throw.
  std::string_view rest = dos_path.substr(3);  // after "C:\"
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\\'), rest.size());
    p /= std::string(rest.substr(0, end));
    // For "WINDOWS\WIN.INI", end is 7 and 8 characters go, leaving "WIN.INI". There end is 7
    // again, the whole rest, and min keeps the removal at 7, so the loop ends.
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return p;
}

std::vector<std::string> demo_variables(const DriveCopy& drive) {
  return {"SWD_DRIVE_C=" + drive.root().string(), "SWDWINPATH=C:\\WINDOWS", "SWDPATH=C:\\SWAPDESK",
          "SWDUSER=DEMO"};
}

std::vector<std::string> demo_environment(const DriveCopy& drive) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    // Any inherited variable starting with SWD is dropped, so a host's SWDPATH can't compete with
    // the demo's.
    if (!std::string_view(*e).starts_with("SWD")) env.emplace_back(*e);
  }
  for (std::string& v : demo_variables(drive)) env.push_back(std::move(v));
  return env;
}

testkit::Outcome run_program(const DriveCopy& drive, const std::string& program,
                             const std::vector<std::string>& args, const std::string& input) {
  return testkit::run({.program = (testkit::bin_dir() / program).string(),
                       .args = args,
                       .env = demo_environment(drive),
                       .cwd = drive.root(),
                       .input = input});
}

std::optional<std::string> ini_value(const std::filesystem::path& file, std::string_view section,
                                     std::string_view key) {
  std::ifstream in(file, std::ios::binary);
  const std::string wanted_section = "[" + upper(section) + "]";
  // The "=" belongs to the comparison, so S1 doesn't match a line "S10=...".
  const std::string wanted_key = upper(key) + "=";
  bool in_section = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("[")) {
      // A header must match the whole line. A repeated section is searched too, and the first
      // matching key wins.
      in_section = upper(line) == wanted_section;
    } else if (in_section && upper(line.substr(0, wanted_key.size())) == wanted_key) {
      return line.substr(wanted_key.size());
    }
  }
  return std::nullopt;
}

std::map<std::string, std::string> zip_entries(const std::filesystem::path& archive) {
  std::map<std::string, std::string> result;
  zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, nullptr);
  if (za == nullptr) return result;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    if (zip_stat_index(za, i, 0, &st) != 0) continue;
    zip_file_t* zf = zip_fopen_index(za, i, 0);
    if (zf == nullptr) continue;
    std::string data(st.size, '\0');
    // An entry read only in part is left out rather than returned cut short.
    if (zip_fread(zf, data.data(), data.size()) == static_cast<zip_int64_t>(data.size())) {
      result[zip_get_name(za, i, 0)] = data;
    }
    zip_fclose(zf);
  }
  // Discarding closes the archive without writing anything to it.
  zip_discard(za);
  return result;
}

std::string group_file_fault(const std::string& bytes, const std::string& title) {
  // The size test also guarantees that the word at byte 22 can be read.
  if (bytes.size() < 34 || bytes.compare(0, 4, "PMCC") != 0) return "no PMCC header";
  // The loop below reads bytes in pairs, so an odd size would take it past the last byte.
  if (bytes.size() % 2 != 0) return "odd size";
  unsigned sum = 0;
  for (std::size_t at = 0; at < bytes.size(); at += 2) sum += word_at(bytes, at);
  // Only the low 16 bits count: 0xFFFF and 0x0001 add up to 0x10000, which passes.
  if (sum % 0x10000 != 0) return "checksum: the words add up to " + std::to_string(sum % 0x10000);
  const std::size_t title_at = word_at(bytes, 22);
  const std::size_t end = bytes.find('\0', title_at);
  // The offset can be as high as 65535. Searching from beyond the end gives npos, but substr would
  // throw there, so this check comes first.
  if (title_at >= bytes.size() || end == std::string::npos) return "title offset outside the file";
  const std::string found = bytes.substr(title_at, end - title_at);
  return found == title ? "" : "title \"" + found + "\", not \"" + title + "\"";
}

}  // namespace demo
