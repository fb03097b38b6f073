/*
 * Builds a drive with two saved configurations, runs programs on it and reports what state they
 * left. The constructor calls reset(), which wipes the drive, writes the settings and Windows
 * files, saves both configurations and then snapshots their bytes. A test next runs a program and
 * asks switched() or unswitched(), which combine the smaller checks and return the first fault as
 * text, or an empty string. The expected bytes come from content(), which both the layout and the
 * checks use, so the two sides cannot drift apart.
 */
#include "switch_drive.h"

#include <zip.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <tuple>

namespace hardening {

namespace fs = std::filesystem;

namespace {

// The cast to unsigned char matters because toupper is undefined for negative values, which a
// plain char above 127 can be.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The contents of `names` in a ZIP archive; nothing when the archive cannot be
// opened, an empty text for an entry it lacks.
std::optional<std::map<std::string, std::string>> zip_contents(const fs::path& archive,
                                                                const std::vector<std::string>& names) {
  int error = 0;
  // The archive is opened read-only and released with zip_discard, so looking into it cannot alter
  // the bytes that other checks compare.
  const std::unique_ptr<zip_t, decltype(&zip_discard)> zip(zip_open(archive.c_str(), ZIP_RDONLY, &error),
                                                            &zip_discard);
  if (!zip) return std::nullopt;
  std::map<std::string, std::string> contents;
  for (const std::string& name : names) {
    zip_stat_t stat;
    // The lookup ignores case, but the result is stored under the name asked for, so callers can
    // index the map with the layout's spelling.
    if (zip_stat(zip.get(), name.c_str(), ZIP_FL_NOCASE, &stat) != 0) continue;
    zip_file_t* file = zip_fopen(zip.get(), name.c_str(), ZIP_FL_NOCASE);
    if (file == nullptr) continue;
    std::string bytes(stat.size, '\0');
    const zip_int64_t read = zip_fread(file, bytes.data(), bytes.size());
    zip_fclose(file);
    // A short or failed read (-1) leaves the name out of the map, so a damaged entry is treated
    // like a missing one and not as partial content.
    if (read == static_cast<zip_int64_t>(bytes.size())) contents[name] = bytes;
  }
  return contents;
}

// The first ordinary file of `folder` (a regular file whose name does not begin
// with ".") that is not one of `kept`, as " holds NAME"; empty when there is none.
// A stray file in the Windows directory would be taken by the next save.
std::string stray(const fs::path& folder, const std::vector<std::string>& kept) {
  std::error_code missing;
  // With the error code, a folder that does not exist gives an empty range instead of an
  // exception, and so counts as having no stray.
  for (const fs::directory_entry& e : fs::directory_iterator(folder, missing)) {
    const std::string name = e.path().filename();
    if (e.is_regular_file() && name[0] != '.' && std::find(kept.begin(), kept.end(), name) == kept.end())
      return " holds " + name;
  }
  return "";
}

}  // namespace

// The members are built before the body runs, so reset() can already use the layout and the
// temporary drive. An exception from packing leaves through the constructor.
SwitchDrive::SwitchDrive(Layout layout) : layout_(std::move(layout)) { reset(); }

// SWDPATH is built from the same data_dir as data(), so the program is pointed at the directory
// the checks read.
std::vector<std::string> SwitchDrive::environment() const {
  return {"SWD_DRIVE_C=" + root().string(), "SWDWINPATH=C:\\WINDOWS", "SWDPATH=C:\\" + layout_.data_dir,
          "SWDUSER=HARD", "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
}

testkit::Outcome SwitchDrive::run(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& input, bool unprivileged) const {
  return testkit::run(
      {.program = program, .args = args, .env = environment(), .cwd = root(), .input = input, .unprivileged = unprivileged});
}

testkit::Outcome SwitchDrive::dswstrt(const std::vector<std::string>& args, const std::string& input,
                                      bool unprivileged) const {
  return run(DSWSTRT_PATH, args, input, unprivileged);
}

std::string SwitchDrive::content(const std::string& name, int config) const {
  // The cache is shared by all drives in the process, hence the size in the key beside name and
  // configuration.
  static std::map<std::tuple<std::string, int, std::size_t>, std::string> made;
  std::string& text = made[{name, config, layout_.size}];
  if (text.empty()) {
    text = name + " of configuration " + std::to_string(config) + "\r\n";
    // The header line is repeated in every block, so later parts of a large file also tell where
    // they came from. For A.DAT in configuration 1 the header is 26 bytes and the filler 4093
    // letters "b", a block of 4119; at size 3000 one block is added and the text is cut to 3000.
    const std::string block = text + std::string(4093, static_cast<char>('a' + config));
    while (text.size() < layout_.size) text += block;
    text.resize(layout_.size);
  }
  return text;
}

void SwitchDrive::reset() {
  for (const fs::directory_entry& e : fs::directory_iterator(root())) fs::remove_all(e.path());
  testkit::write_file(root() / "WINDOWS" / "SWDUSER.INI", "[SWDUSER]\r\nLast_User=HARD\r\n");
  std::string settings = "[Swapdesk_Setup]\r\nActive1=-1\r\nActive2=-1\r\nSWD_CURRENT=1\r\nCompress_Configs=";
  settings += layout_.compressed ? "1\r\n" : "0\r\n";
  // The extra lines come last while the section is still open. If one repeats a key above,
  // setting() still reports the earlier value.
  for (const std::string& line : layout_.settings) settings += line + "\r\n";
  testkit::write_file(data("KTOSWD.INI"), settings);
  testkit::write_file(data("INCLGLBL.INI"), "[INCLUDE]\r\nNumber=1\r\nP1=C:\\WINDOWS\\SYSTEM\\*.*\r\n");
  for (const std::string& name : layout_.names) testkit::write_file(windows(name), content(name, 1));
  save_config(1);
  save_config(2);
  // The snapshots must follow both saves, since unswitched() compares against them.
  before1_ = saved_bytes(1);
  before2_ = saved_bytes(2);
}

// Saved copies of configuration n with its own contents, and its file list;
// compressed, packed by the real PKZIP.EXE, which leaves only the archive. The
// archive is made once; later resets put the same bytes back.
void SwitchDrive::save_config(int n) {
  const std::string dir = "SWD" + std::to_string(n);
  fs::create_directories(data(dir));
  std::string list = "[COPY_FILES]\r\n";
  // Entries count from 1: with the default names the first pair is S1=A.DAT and
  // D1=C:\WINDOWS\SYSTEM\A.DAT, and the list ends with NUMBER=3.
  for (std::size_t k = 0; k < layout_.names.size(); ++k) {
    const std::string key = std::to_string(k + 1);
    list += "S" + key + "=" + layout_.names[k] + "\r\nD" + key + "=C:\\WINDOWS\\SYSTEM\\" + layout_.names[k] + "\r\n";
  }
  testkit::write_file(data("FILES" + std::to_string(n) + ".INI"), list + "NUMBER=" + std::to_string(layout_.names.size()) + "\r\n");
  const fs::path archive = data(dir) / (dir + ".ZIP");
  // Returning before the loose copies are written leaves the archive alone in the directory, the
  // same state the first packing reaches by removing them.
  if (layout_.compressed && archives_.contains(n)) return testkit::write_file(archive, archives_[n]);
  for (const std::string& name : layout_.names) testkit::write_file(data(dir) / name, content(name, n));
  if (!layout_.compressed) return;
  const std::string dos_dir = "C:\\" + layout_.data_dir + "\\" + dir + "\\";
  // The loose files must exist by now, because the *.* pattern is what puts them into the archive.
  const testkit::Outcome packed = run(PKZIP_PATH, {dos_dir + dir + ".ZIP", dos_dir + "*.*"});
  if (packed.status != 0) throw std::runtime_error("PKZIP.EXE failed: " + packed.err);
  for (const std::string& name : layout_.names) fs::remove(data(dir) / name);
  archives_[n] = testkit::read_file(archive).value_or("");
}

std::optional<std::string> SwitchDrive::setting(const std::string& key) const {
  std::ifstream in(data("KTOSWD.INI"), std::ios::binary);
  bool in_section = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      in_section = upper(line) == "[SWAPDESK_SETUP]";
    } else if (in_section && upper(line.substr(0, key.size() + 1)) == upper(key) + "=") {
      return line.substr(key.size() + 1);
    }
  }
  return std::nullopt;
}

std::string SwitchDrive::windows_hold(int config) const {
  for (const std::string& name : layout_.names) {
    const std::optional<std::string> now = testkit::read_file(windows(name));
    // A missing file reads as an empty optional, which equals no string, so it ends in the last
    // branch with the torn ones.
    if (now == content(name, 1)) {
      if (config != 1) return name + " is configuration 1's";
    } else if (now == content(name, 2)) {
      if (config != 2) return name + " is configuration 2's";
    } else {
      return name + " is lost or torn";
    }
  }
  return "";
}

std::string SwitchDrive::saved_hold(int config, int content_of) const {
  const std::string dir = "SWD" + std::to_string(config), files = "FILES" + std::to_string(config) + ".INI";
  const std::string list = testkit::read_file(data(files)).value_or("");
  // The line end is part of the search, so a count of 3 is not found in NUMBER=30.
  if (list.find("NUMBER=" + std::to_string(layout_.names.size()) + "\r\n") == std::string::npos)
    return files + " does not count every file: " + list;
  const fs::path archive = data(dir) / (dir + ".ZIP");
  std::map<std::string, std::string> saved;
  if (layout_.compressed) {
    const auto packed = zip_contents(archive, layout_.names);
    if (!packed) return dir + ".ZIP is missing or not an archive";
    saved = *packed;
  } else if (fs::exists(archive)) {
    return dir + ".ZIP stands beside the plain copies";
  }
  if (const std::string extra = stray(data(dir), layout_.compressed ? std::vector{dir + ".ZIP"} : layout_.names);
      !extra.empty())
    return dir + extra;
  for (const std::string& name : layout_.names) {
    // The leading "=" and the line end make this match a whole destination value, not part of a
    // longer name.
    if (list.find("=C:\\WINDOWS\\SYSTEM\\" + name + "\r\n") == std::string::npos) return files + " lacks " + name;
    // A name the archive lacks becomes an empty string here and fails the comparison below.
    const std::optional<std::string> copy =
        layout_.compressed ? std::optional<std::string>(saved[name]) : testkit::read_file(data(dir) / name);
    if (copy != content(name, content_of))
      return dir + "\\" + name + " does not hold configuration " + std::to_string(content_of) + "'s content";
    std::error_code no_file;
    // A link to the Windows file would pass the content check, yet change with it at the next
    // switch.
    if (!layout_.compressed && fs::equivalent(data(dir) / name, windows(name), no_file))
      return dir + "\\" + name + " is the Windows file itself";
  }
  return "";
}

std::string SwitchDrive::switched() const {
  if (setting("SWD_CURRENT") != "2") return "SWD_CURRENT is " + setting("SWD_CURRENT").value_or("(none)");
  // All three checks run before the loop starts; the first fault in this order is the one
  // reported.
  for (const std::string& fault : {windows_hold(2), saved_hold(1, 1), saved_hold(2, 2)})
    if (!fault.empty()) return fault;
  if (const std::string extra = stray(windows(""), layout_.names); !extra.empty()) return "C:\\WINDOWS\\SYSTEM" + extra;
  if (layout_.compressed && testkit::read_file(data("SWD2/SWD2.ZIP")) != archive2()) return "SWD2.ZIP changed";
  return "";
}

std::string SwitchDrive::unswitched() const {
  if (setting("SWD_CURRENT") != "1") return "SWD_CURRENT is " + setting("SWD_CURRENT").value_or("(none)");
  if (const std::string fault = windows_hold(1); !fault.empty()) return fault;
  // The maps hold names as well as bytes, so an added or vanished file counts as a change too.
  if (saved_bytes(1) != before1_) return "configuration 1's saved files changed";
  // A failed unpack may leave files beside configuration 2's archive; the next
  // unpack writes over them, so only the archive and the file list count.
  std::map<std::string, std::string> now2 = saved_bytes(2);
  if (layout_.compressed)
    std::erase_if(now2, [](const auto& f) { return f.first != "FILES2.INI" && f.first != "SWD2/SWD2.ZIP"; });
  if (now2 != before2_) return "configuration 2's saved files changed";
  return "";
}

std::map<std::string, std::string> SwitchDrive::saved_bytes(int n) const {
  const std::string dir = "SWD" + std::to_string(n), files = "FILES" + std::to_string(n) + ".INI";
  std::map<std::string, std::string> bytes;
  // A missing list adds no key, which keeps it distinct from an empty one when maps are compared.
  if (const auto list = testkit::read_file(data(files))) bytes[files] = *list;
  std::error_code missing;
  for (const fs::directory_entry& e : fs::directory_iterator(data(dir), missing)) {
    const std::string name = e.path().filename();
    if (e.is_regular_file() && name[0] != '.') bytes[dir + "/" + name] = testkit::read_file(e.path()).value_or("");
  }
  return bytes;
}

}  // namespace hardening
