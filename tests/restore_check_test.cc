// The restore from an archive counts only when the unpack really gave every
// file: the real DSWSTRT /2P with a damaged SWD2.ZIP, or with a PKUNZIP.EXE that
// is killed part-way, ends with status 1 and changes nothing in the Windows
// directory, the settings or the archive, and the next switch with a good archive
// saves configuration 1 as it was. A data path with a blank reaches the archiver
// whole.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "switch_drive.h"

namespace {

namespace fs = std::filesystem;
using hardening::SwitchDrive;

SwitchDrive::Layout compressed(std::vector<std::string> settings = {}) {
  return {.compressed = true, .data_dir = "SWAPDESK", .names = {"A.DAT", "B.DAT", "C.DAT"}, .size = 3000,
          .settings = std::move(settings)};
}

// The little-endian 16-bit number at `at`.
std::size_t word(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

// A run of /2P that must fail and leave everything as it was, archive included.
void expect_refused_restore(const SwitchDrive& drive) {
  const std::string archive = testkit::read_file(drive.data("SWD2/SWD2.ZIP")).value();
  const testkit::Outcome run = drive.dswstrt({"/2P"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("[File Error]"), std::string::npos) << run.err;
  EXPECT_EQ(drive.windows_hold(1), "");
  EXPECT_EQ(drive.setting("SWD_CURRENT"), "1");
  EXPECT_EQ(drive.saved_hold(1, 1), "");
  EXPECT_EQ(testkit::read_file(drive.data("SWD2/SWD2.ZIP")), archive) << "the archive is left as it was";
}

TEST(RestoreCheck, ADamagedArchiveRestoresNothingAndTheNextSwitchSavesTheWindowsFiles) {
  struct Case {
    const char* what;
    std::function<std::string(std::string)> damage;
  } cases[] = {
      {"truncated", [](std::string zip) { return zip.substr(0, zip.size() / 2); }},
      // Bytes of the first entry's deflated data, past its local header.
      {"flipped bytes",
       [](std::string zip) {
         const std::size_t data = 30 + word(zip, 26) + word(zip, 28);
         for (std::size_t at = data + 2; at < data + 10; ++at) zip[at] = static_cast<char>(zip[at] ^ 0x5A);
         return zip;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SwitchDrive drive(compressed());
    testkit::write_file(drive.data("SWD2/SWD2.ZIP"), c.damage(drive.archive2()));
    expect_refused_restore(drive);

    testkit::write_file(drive.data("SWD2/SWD2.ZIP"), drive.archive2());
    const testkit::Outcome run = drive.dswstrt({"/2P"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(drive.switched(), "");
  }
}

TEST(RestoreCheck, AnUnpackerKilledPartWayRestoresNothing) {
  // C:\PK\ holds the real PKZIP.EXE and a PKUNZIP.EXE that writes two whole files
  // and part of the third into the current directory, then is killed.
  SwitchDrive drive(compressed({"PKZIP_Path=C:\\PK\\"}));
  for (const char* name : {"A.DAT", "B.DAT", "C.DAT"}) testkit::write_file(drive.host("PK") / name, drive.content(name, 2));
  fs::copy_file(PKZIP_PATH, drive.host("PK/PKZIP.EXE"));
  testkit::write_file(drive.host("PK/PKUNZIP.EXE"),
      "#!/bin/sh\ndir=$(dirname \"$0\")\ncp \"$dir/B.DAT\" \"$dir/C.DAT\" .\nhead -c 100 \"$dir/A.DAT\" > A.DAT\n"
      "kill -9 $$\n");
  fs::permissions(drive.host("PK/PKUNZIP.EXE"), fs::perms::owner_exec, fs::perm_options::add);
  expect_refused_restore(drive);

  std::string settings = testkit::read_file(drive.data("KTOSWD.INI")).value();
  settings.replace(settings.find("PKZIP_Path=C:\\PK\\"), 17, "PKZIP_Path=");
  testkit::write_file(drive.data("KTOSWD.INI"), settings);
  const testkit::Outcome run = drive.dswstrt({"/2P"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(drive.switched(), "");
}

TEST(RestoreCheck, ADataPathWithABlankSwitchesCompressed) {
  SwitchDrive::Layout layout = compressed();
  layout.data_dir = "MY SWAPDESK";
  SwitchDrive drive(layout);
  const testkit::Outcome run = drive.dswstrt({"/2P"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(drive.switched(), "");
}

}  // namespace
