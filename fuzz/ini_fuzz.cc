// Fuzzes the settings lookup and write on arbitrary file contents. Property: a
// write changes only the lines of its key in its section, plus an added header
// or key line; every other line survives byte for byte apart from its line end,
// and the lookup afterwards finds the value written.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/ini.h"
#include "dos/cp850.h"
#include "dos/process.h"
#include "testing/program_run.h"
#include "testing/temp_drive.h"

namespace {

// Lines as the settings module reads them: CR LF, lone LF and lone CR end a line.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool starts_upper(const std::string& line, const std::string& prefix) {
  return line.size() >= prefix.size() && dos::upper(line.substr(0, prefix.size())) == prefix;
}

// A name of letters, digits and underscores taken from the input's first bytes.
std::string take_name(const uint8_t*& data, size_t& size) {
  static const char kChars[] = "ABCabc_0123xyzXYZ";
  std::string name;
  const size_t length = size ? 1 + data[0] % 6 : 1;
  if (size) --size, ++data;
  for (size_t i = 0; i < length; ++i) {
    name += kChars[size ? data[0] % (sizeof kChars - 1) : 0];
    if (size) --size, ++data;
  }
  return name;
}

void check(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "property broken: %s\n", what);
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string section = take_name(data, size);
  const std::string key = take_name(data, size);
  const std::string value = "v" + std::to_string(size);
  const std::string before(reinterpret_cast<const char*>(data), size);

  testkit::TempDrive drive;

  dos::HostCommandRunner runner;

  testkit::ProgramRun run(drive, common::backout_flavor(), "", &runner);
  drive.write("TEST.INI", before);
  common::ini_getini_str(run.rt(), section, key, "C:\\TEST.INI");
  check(run.rt().ini.value_length >= 0, "value length is never negative");
  common::ini_writeini_val(run.rt(), section, key, value, "C:\\TEST.INI");
  const std::string after = drive.read("TEST.INI").value_or("");
  check(!std::filesystem::exists(drive.root() / "TEST.new"), "no temporary file is left");

  // Every line of the file before, but the key's lines inside its section, must
  // stand in the file after in the same order; what is added is the key line and
  // at most one header.
  const std::string header = "[" + dos::upper(section) + "]";
  const std::string key_line = dos::upper(key) + "=" + value;
  std::vector<std::string> kept;
  bool in_section = false, found = false;
  for (const std::string& line : split_lines(before)) {
    if (in_section && !line.empty() && line[0] == '[') in_section = false, found = true;
    if (in_section && starts_upper(line, dos::upper(key) + "=")) continue;
    kept.push_back(line);
    if (!found && !in_section && starts_upper(line, header)) in_section = true;
  }
  std::vector<std::string> rest;
  for (const std::string& line : split_lines(after))
    if (line != key_line && line != header) rest.push_back(line);
  std::vector<std::string> kept_rest;
  for (const std::string& line : kept)
    if (line != key_line && line != header) kept_rest.push_back(line);
  check(rest == kept_rest, "every other line survives in order");
  check(after.size() >= 2 && after.compare(after.size() - 2, 2, "\r\n") == 0, "lines end in CR LF");
  check(common::ini_getini_str(run.rt(), section, key, "C:\\TEST.INI") == value,
        "the lookup finds the value written");
  return 0;
}
