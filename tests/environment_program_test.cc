// The real DSWSTRT given environment values that are not valid in code page 850
// (bytes that are not UTF-8, characters that code page 850 lacks): each such
// character stands as "?" in the DOS text, and the program gives the rule's
// message or result.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "program_runner.h"

namespace {

namespace fs = std::filesystem;

class Folder {
 public:
  Folder() : root(hardening::temp_folder("swd_env_")) {
    put("WINDOWS/WIN.INI", "[windows]\r\n");
    put("SWD/KTOSWD.INI", "[Swapdesk_Setup]\r\n");
  }
  ~Folder() { fs::remove_all(root); }
  void put(const std::string& name, const std::string& bytes) const {
    fs::create_directories((root / name).parent_path());
    std::ofstream(root / name, std::ios::binary) << bytes;
  }
  std::string get(const std::string& name) const {
    std::ifstream in(root / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Runs DSWSTRT with SWDWINPATH and SWDUSER as given; its exit status.
  int run(const std::string& win_path, const std::string& user) const {
    return hardening::wait_exit(hardening::spawn(
        DSWSTRT_PATH, {}, {"SWD_DRIVE_C=" + root.string(), "SWDWINPATH=" + win_path, "SWDPATH=C:\\SWD", "SWDUSER=" + user},
        root, root / "stderr.txt"));
  }
  fs::path root;
};

TEST(EnvironmentProgram, BytesOutsideCodePage850StandAsQuestionMarks) {
  const Folder folder;
  EXPECT_EQ(folder.run("C:\\WIN\xff\xfe", "ANN"), 1);
  EXPECT_EQ(folder.get("stderr.txt"),
            "SWDWINPATH: C:\\WIN??\\, not valid.  You must specify the path for Windows, including drive.\n");

  EXPECT_EQ(folder.run("C:\\WINDOWS", "\xe6\x97\xa5\xe6\x9c\xac\xff"), 1) << "no configuration is active";
  EXPECT_EQ(folder.get("stderr.txt"), "DSWSTRT: no configuration is active in C:\\SWD\\KTOSWD.INI\n");
  EXPECT_EQ(folder.get("WINDOWS/SWDUSER.INI"), "[SWDUSER]\r\nLAST_USER=???\r\n");
}

}  // namespace
