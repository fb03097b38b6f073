// A pack whose archive cannot be written whole (the disk fills part-way) keeps the
// old archive byte for byte and leaves no partial file beside it. PKZIP's writes
// go through libzip, below the platform's fault hook, so the failure here is a
// real one: the file size limit of a child process, which makes the write that
// crosses it fail.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archiver/zip_archive.h"
#include "dos/environment.h"
#include "dos/filesystem.h"
#include "testing/child.h"
#include "testing/temp_drive.h"

namespace {

namespace fs = std::filesystem;


// Bytes that do not compress, so the archive grows with them.
std::string noise(std::size_t n) {
  std::mt19937 random(7);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

TEST(PkzipFailure, AWriteThatFailsPartWayKeepsTheOldArchive) {
  const testkit::TempDrive drive;
  const fs::path& root = drive.root();
  const dos::FileSystem fsys(drive.env(), root);
  drive.write("SMALL.TXT", "small\r\n");
  std::ostringstream out, err;
  ASSERT_EQ(archiver::pack(fsys, "C:\\SWD.ZIP", {"C:\\*.TXT"}, out, err), 0) << err.str();
  const std::optional<std::string> old_archive = drive.read("SWD.ZIP");
  drive.write("LARGE.TXT", noise(512 * 1024));

  testkit::Child child = testkit::Child::fork([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{128 * 1024, 128 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::ostringstream child_out, child_err;
    const int status = archiver::pack(fsys, "C:\\SWD.ZIP", {"C:\\*.TXT"}, child_out, child_err);
    return status == 1 && child_err.str().find("SWD.ZIP") != std::string::npos ? 0 : 2;
  });
  EXPECT_EQ(child.wait().status, 0) << "the pack fails and names the archive";
  EXPECT_EQ(drive.read("SWD.ZIP"), old_archive);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(root)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"LARGE.TXT", "SMALL.TXT", "SWD.ZIP"})) << "no partial archive left";
}

}  // namespace
