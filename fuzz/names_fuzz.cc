// Fuzzes the starter's reader of archive entry names on arbitrary archive bytes.
// Property: no crash and no fault the sanitizers see, and every name comes of
// the archive's own bytes: none is longer than three times the archive (a byte
// of code page 437 takes at most three of UTF-8), and there are no more names
// than central directory records of 46 bytes or more would fit in it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "archiver/zip_names.h"
#include "testing/temp_drive.h"

namespace {

constexpr std::size_t kSmallestRecord = 46;

void check(bool ok, const std::string& what) {
  if (!ok) {
    fprintf(stderr, "property broken: %s\n", what.c_str());
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testkit::TempDrive drive;
  const std::filesystem::path archive =
      drive.write("ARC.ZIP", std::string_view(reinterpret_cast<const char*>(data), size));
  std::size_t names = 0;
  archiver::each_stored_name(archive, [&](std::string_view name) {
    ++names;
    check(name.size() <= 3 * size, "a name longer than the archive could hold");
    check(names * kSmallestRecord <= size, "more names than records fit in the archive");
  });
  return 0;
}
