/*
 * Builds the test drive in a host folder and checks what a switch to configuration 2 left there.
 * Configuration 1's content goes to the live places and configuration 2's to its data folder,
 * where the given packer archives it if compression is on. The settings can later be rewritten to
 * make configuration 1 current again, which leaves the other files as they are. The check
 * regenerates the expected content and compares it with the disk, so nothing has to be remembered
 * between the two.
 */
#include "bench_drive.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "child.h"
#include "drive_files.h"

namespace bench {

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lines joined with CR LF, as a DOS settings file holds them.
std::string ini_text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The key lines of a settings file: key -> value.
std::unordered_map<std::string, std::string> key_lines(const std::string& text) {
  std::unordered_map<std::string, std::string> keys;
  // A last line without CR LF is handled by clamping its end to the text's size. With "A=1\r\nB",
  // the first round has end 3 and eq 1 and stores A -> 1; the second starts at 5, has end 6 and no
  // '=', and stores nothing; at then becomes 8 and the loop stops. A repeated key keeps its last
  // value.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find("\r\n", at), text.size());
    const std::size_t eq = text.find('=', at);
    // An '=' found past the end belongs to a later line, so section headers such as [COPY_FILES]
    // are passed over.
    if (eq < end) keys[text.substr(at, eq - at)] = text.substr(eq + 1, end - eq - 1);
    at = end + 2;
  }
  return keys;
}

std::string key(char letter, std::size_t k, const std::string& value) {
  return std::string(1, letter) + std::to_string(k) + "=" + value;
}

}  // namespace

BenchDrive::BenchDrive(fs::path root, Layout layout, bool compressed, const fs::path& programs,
                       const fs::path& probe)
    : root_(std::move(root)), layout_(std::move(layout)), compressed_(compressed), programs_(programs) {
  // Everything under the root is deleted, so it must be a folder given over to the benchmark.
  fs::remove_all(root_);
  fs::create_directories(root_ / "WINDOWS");
  // This also creates SWD itself, which must exist before the INI files are written: write_file
  // makes no folders.
  fs::create_directories(config_dir(1));
  fs::create_directories(config_dir(2));
  fs::create_directories(root_ / "PK");
  for (const char* name : {"PKZIP.EXE", "PKUNZIP.EXE"}) fs::copy_file(probe, root_ / "PK" / name);
  write_file(root_ / "WINDOWS" / "SWDUSER.INI", ini_text({"[SWDUSER]", "Last_User=BENCH"}));
  write_lists();
  make_config1_current(false);
  write_files(layout_.files, 1, root_, false);
  // Saved copies lie flat under their DOS names, so those names must be unique over the whole
  // layout.
  write_files(layout_.files, 2, config_dir(2), true);
  write_config2_list();
  if (!compressed) return;
  // The packer gets DOS paths; the environment tells it which host folder is C:.
  const ChildResult packed = run_child({(programs_ / "PKZIP.EXE").string(), "C:\\SWD\\SWD2\\SWD2.ZIP", "C:\\SWD\\SWD2\\*.*"},
                                       environment(), root_);
  if (packed.status != 0) throw std::runtime_error("PKZIP.EXE failed: " + packed.output);
  // The loose copies go only after the packer has reported success, since the archive is then
  // their sole replacement.
  for (const DriveFile& f : layout_.files) fs::remove(config_dir(2) / f.name);
}

std::vector<std::string> BenchDrive::environment(const fs::path& peaks) const {
  std::vector<std::string> env{"SWD_DRIVE_C=" + root_.string(), "SWDWINPATH=C:\\WINDOWS", "SWDPATH=C:\\SWD",
                               "SWDUSER=BENCH", "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
  if (!peaks.empty()) {
    env.push_back("SWD_BENCH_REAL=" + programs_.string());
    env.push_back("SWD_BENCH_PEAKS=" + peaks.string());
  }
  return env;
}

fs::path BenchDrive::config_dir(int config) const { return root_ / "SWD" / ("SWD" + std::to_string(config)); }

void BenchDrive::write_lists() const {
  std::vector<std::string> global{"[INCLUDE]", "Number=" + std::to_string(layout_.entries.size())};
  // Keys count from 1 and Number gives the last of them: three entries give Number=3 and P1 to P3.
  for (std::size_t i = 0; i < layout_.entries.size(); ++i) global.push_back(key('P', i + 1, layout_.entries[i]));
  write_file(root_ / "SWD" / "INCLGLBL.INI", ini_text(global));
  write_file(root_ / "SWD" / "INCL1.INI",
             ini_text({"[INCLUDE]", "Number=0", std::string("Progman=") + (layout_.progman ? "1" : "0")}));
  if (!layout_.progman) return;
  std::vector<std::string> progman{"[Groups]"};
  for (const DriveFile& f : layout_.files) progman.push_back("Group" + std::to_string(f.group) + "=" + f.dos_path());
  write_file(root_ / "WINDOWS" / "PROGMAN.INI", ini_text(progman));
}

void BenchDrive::make_config1_current(bool probed) const {
  std::vector<std::string> lines{"[Swapdesk_Setup]", "Active1=-1", "Active2=-1", "SWD_CURRENT=1",
                                 std::string("Compress_Configs=") + (compressed_ ? "1" : "0")};
  if (probed) lines.push_back("PKZIP_Path=C:\\PK\\");
  write_file(root_ / "SWD" / "KTOSWD.INI", ini_text(lines));
}

// S and D lines with the same number belong together: the saved name and the DOS path it returns
// to. Two files give S1, D1, S2, D2 and NUMBER=2.
void BenchDrive::write_config2_list() const {
  std::vector<std::string> lines{"[COPY_FILES]"};
  for (std::size_t k = 1; k <= layout_.files.size(); ++k) {
    const DriveFile& f = layout_.files[k - 1];
    lines.push_back(key('S', k, f.name));
    lines.push_back(key('D', k, f.dos_path()));
  }
  lines.push_back("NUMBER=" + std::to_string(layout_.files.size()));
  write_file(root_ / "SWD" / "FILES2.INI", ini_text(lines));
}

std::string BenchDrive::check_switched() const {
  // The CR LF in the search text ends the value, so 20 does not pass for 2.
  if (read_file(root_ / "SWD" / "KTOSWD.INI").find("SWD_CURRENT=2\r\n") == std::string::npos)
    return "SWD_CURRENT is not 2";
  const auto list = key_lines(read_file(root_ / "SWD" / "FILES1.INI"));
  const auto number = list.find("NUMBER");
  if (number == list.end() || number->second != std::to_string(layout_.files.size()))
    return "FILES1.INI does not count every file";
  // The D values are gathered in a set because the order in which files were saved does not
  // matter.
  std::unordered_set<std::string> sources;
  for (const auto& [name, value] : list)
    if (name[0] == 'D') sources.insert(value);
  for (const DriveFile& f : layout_.files) {
    if (!sources.contains(f.dos_path())) return "FILES1.INI lacks " + f.dos_path();
    if (read_file(root_ / f.relative()) != file_content(f, 2)) return f.dos_path() + " was not restored";
    // Loose copies must exist exactly when compression is off, so equality of the two flags is the
    // error in either mode.
    if (fs::exists(config_dir(1) / f.name) == compressed_) return f.name + ": configuration 1 is not as kept";
    if (fs::exists(config_dir(2) / f.name) == compressed_) return f.name + ": configuration 2 is not as kept";
  }
  if (compressed_ && !fs::exists(config_dir(1) / "SWD1.ZIP")) return "SWD1.ZIP is missing";
  return "";
}

}  // namespace bench
