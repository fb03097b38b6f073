// Fuzzes the reader of a Program Manager group's title on arbitrary file bytes.
// Property: no crash; the title is what the rule gives: empty for a file too
// short for the title offset (the 16-bit little-endian word at byte 22), else the
// bytes from that offset up to a NUL byte or the end, cut to the limit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dos/process.h"
#include "testing/program_run.h"
#include "testing/temp_drive.h"
#include "starter/group_file.h"

namespace {

constexpr std::size_t kLimit = 145;

std::string expected_title(const std::string& bytes) {
  if (bytes.size() < starter::kTitleOffsetPosition + 2) return "";
  const std::size_t offset = static_cast<unsigned char>(bytes[starter::kTitleOffsetPosition]) |
                             static_cast<unsigned char>(bytes[starter::kTitleOffsetPosition + 1]) << 8;
  if (offset >= bytes.size()) return "";
  const std::string title = bytes.substr(offset, bytes.find('\0', offset) - offset);
  return title.substr(0, kLimit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testkit::TempDrive drive;
  dos::HostCommandRunner runner;
  testkit::ProgramRun run(drive, common::starter_flavor(), "", &runner);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  drive.write("G.GRP", bytes);
  if (starter::read_group_title(run.rt().fs, "C:\\G.GRP", kLimit) != expected_title(bytes)) {
    fprintf(stderr, "property broken: the title is not the rule's\n");
    abort();
  }
  return 0;
}
