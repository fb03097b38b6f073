// The demo drive as committed: every configuration's file list names saved copies
// that exist (plain or inside the configuration's archive), its group files are
// valid and carry the titles the lists record, the Windows directory holds the
// current configuration, and the generator still makes the committed group files.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "demo_support.h"

namespace {

namespace fs = std::filesystem;

// The numbers have a gap, so the file list test walks this array and not a range. Each number n
// selects the folder SWDn and the list FILESn.INI: 12 leads to SWD12 and FILES12.INI.
const int kConfigs[] = {1, 2, 3, 12};

// The saved copy of `name` in configuration n: the plain file, or the entry of the
// configuration's archive; nothing when neither exists.
std::optional<std::string> saved_copy(const fs::path& drive, int n, const std::string& name) {
  const fs::path dir = drive / "SWAPDESK" / ("SWD" + std::to_string(n));
  // A plain file wins, and the archive is then not opened at all.
  if (fs::exists(dir / name)) return testkit::read_file(dir / name);
  // A missing or unreadable archive yields an empty map, so it ends in nullopt just like an absent
  // entry. The name must match the entry's case exactly.
  const auto entries = demo::zip_entries(dir / ("SWD" + std::to_string(n) + ".ZIP"));
  auto it = entries.find(name);
  if (it == entries.end()) return std::nullopt;
  return it->second;
}

fs::path file_list(int n) {
  return demo::source_drive() / "SWAPDESK" / ("FILES" + std::to_string(n) + ".INI");
}

TEST(DemoDrive, FileListsNameSavedCopiesAndValidGroupFiles) {
  for (int n : kConfigs) {
    SCOPED_TRACE("configuration " + std::to_string(n));
    // A list without Number counts as 0, which fails the next check instead of making stoi throw.
    const int number = std::stoi(demo::ini_value(file_list(n), "Copy_Files", "Number").value_or("0"));
    EXPECT_GT(number, 0);
    for (int k = 1; k <= number; ++k) {
      const std::string key = std::to_string(k);
      const std::string name = demo::ini_value(file_list(n), "Copy_Files", "S" + key).value_or("");
      const std::optional<std::string> copy = saved_copy(demo::source_drive(), n, name);
      // This must stop the test, since the copy is dereferenced below for the title check.
      ASSERT_TRUE(copy) << "S" << key << "=" << name;
      EXPECT_TRUE(demo::ini_value(file_list(n), "Copy_Files", "D" + key)->starts_with("C:\\WINDOWS\\"));
      // The G key is optional: only an entry that records a title is checked as a group file.
      if (auto title = demo::ini_value(file_list(n), "Copy_Files", "G" + key)) {
        EXPECT_EQ(demo::group_file_fault(*copy, *title), "") << name;
      }
    }
  }
}

TEST(DemoDrive, WindowsDirectoryHoldsTheCurrentConfiguration) {
  const fs::path settings = demo::source_drive() / "SWAPDESK" / "KTOSWD.INI";
  const int current = std::stoi(demo::ini_value(settings, "Swapdesk_Setup", "SWD_CURRENT").value());
  demo::DriveCopy drive;
  const int number = std::stoi(demo::ini_value(file_list(current), "Copy_Files", "Number").value());
  for (int k = 1; k <= number; ++k) {
    const std::string key = std::to_string(k);
    const std::string name = *demo::ini_value(file_list(current), "Copy_Files", "S" + key);
    const std::string dest = *demo::ini_value(file_list(current), "Copy_Files", "D" + key);
    // Both sides come from the same temporary copy, and host turns the DOS path in the D key into
    // a path below its root.
    EXPECT_EQ(testkit::read_file(drive.host(dest)), saved_copy(drive.root(), current, name)) << dest;
  }
}

TEST(DemoDrive, GeneratorMakesTheCommittedGroupFiles) {
  demo::DriveCopy drive;  // only for its temporary folder
  // The folder lies beside the copy's "c" folder, so generated files don't mix with the drive and
  // go away with it.
  const fs::path out = drive.root().parent_path() / "generated";
  const testkit::Outcome made = testkit::run({.program = std::string(SWD_DEMO_DIR) + "/tools/make-groups",
                                              .args = {(testkit::bin_dir() / "make_group").string(), out.string()}});
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  int compared = 0;
  for (const auto& e : fs::recursive_directory_iterator(out)) {
    if (!e.is_regular_file()) continue;
    const fs::path rel = fs::relative(e.path(), out);
    const fs::path committed = demo::source_drive() / rel;
    std::optional<std::string> expected;
    if (fs::exists(committed)) {
      expected = testkit::read_file(committed);
    } else {
      // Without a plain counterpart, the file is looked up through its configuration. The parent
      // folder must be three characters and a number: for SWAPDESK/SWD2, substr(3) leaves "2", so
      // n is 2.
      const int n = std::stoi(rel.parent_path().filename().string().substr(3));
      expected = saved_copy(demo::source_drive(), n, rel.filename().string());
    }
    // When no committed counterpart was found, expected is empty and differs from the bytes just
    // generated, so the file fails.
    EXPECT_EQ(expected, testkit::read_file(e.path())) << rel;
    ++compared;
  }
  // Without this, a generator that succeeds but writes nothing would pass.
  EXPECT_GT(compared, 0);
}

TEST(DemoDrive, TextFilesEndTheirLinesInCrLf) {
  for (const auto& e : fs::recursive_directory_iterator(demo::source_drive())) {
    const std::string ext = e.path().extension().string();
    if (ext != ".INI" && ext != ".BAT" && ext != ".SYS") continue;
    const std::string text = testkit::read_file(e.path()).value_or("");
    // Each LF needs a CR right before it; the test at > 0 keeps an LF in the first byte from
    // reading before the text.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
      ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << e.path() << " at byte " << at;
    }
    // An unreadable or empty file became "" and has no LF to check above, so it fails here.
    EXPECT_TRUE(text.ends_with("\r\n")) << e.path();
  }
}

}  // namespace
