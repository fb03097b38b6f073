// A pack whose archive cannot be written whole (the disk fills part-way) keeps the
// old archive byte for byte and leaves no partial file beside it. PKZIP's writes
// go through libzip, below the platform's fault hook, so the failure here is a
// real one: the file size limit of a child process, which makes the write that
// crosses it fail.
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archiver/zip_archive.h"
#include "dos/environment.h"
#include "dos/filesystem.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Bytes that do not compress, so the archive grows with them.
std::string noise(std::size_t n) {
  std::mt19937 random(7);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

TEST(PkzipFailure, AWriteThatFailsPartWayKeepsTheOldArchive) {
  std::string pattern = (fs::temp_directory_path() / "swd_pack_XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  const dos::MapEnvironment env({{"SWD_DRIVE_C", root.string()}});
  const dos::FileSystem fsys(env, root);
  std::ofstream(root / "SMALL.TXT") << "small\r\n";
  std::ostringstream out, err;
  ASSERT_EQ(archiver::pack(fsys, "C:\\SWD.ZIP", {"C:\\*.TXT"}, out, err), 0) << err.str();
  const std::string old_archive = slurp(root / "SWD.ZIP");
  std::ofstream(root / "LARGE.TXT", std::ios::binary) << noise(512 * 1024);

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{128 * 1024, 128 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::ostringstream child_out, child_err;
    const int status = archiver::pack(fsys, "C:\\SWD.ZIP", {"C:\\*.TXT"}, child_out, child_err);
    _exit(status == 1 && child_err.str().find("SWD.ZIP") != std::string::npos ? 0 : 2);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << "the pack fails and names the archive";
  EXPECT_EQ(slurp(root / "SWD.ZIP"), old_archive);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(root)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"LARGE.TXT", "SMALL.TXT", "SWD.ZIP"})) << "no partial archive left";
  fs::remove_all(root);
}

}  // namespace
