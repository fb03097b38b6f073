/*
 * Checks first the paths and arguments worked out from a configuration number, which need no
 * drive, then how archives and file lists are read, using real files on a temporary drive. The
 * archiver programs are never started; libzip makes the archive instead.
 */
#include "starter/archive.h"

#include <zip.h>

#include <gtest/gtest.h>

#include "testing/program_run.h"
#include "testing/temp_drive.h"

namespace starter {
namespace {

TEST(ArchivePaths, ArchiverCallsOfAConfiguration) {
  StarterState st;
  st.data_path = "D:\\DATA\\";
  st.pkzip_path = "C:\\PK\\";
  const WorkingConfig w = working_config(st, "12");
  EXPECT_EQ(w.dir, "D:\\DATA\\SWD12\\");
  EXPECT_EQ(w.file_list, "D:\\DATA\\FILES12.INI");
  EXPECT_EQ(w.archive, "D:\\DATA\\SWD12\\SWD12.ZIP");
  EXPECT_EQ(pack_call(st, w),
            (ArchiverCall{"C:\\PK\\PKZIP.EXE", {"D:\\DATA\\SWD12\\SWD12.ZIP", "D:\\DATA\\SWD12\\*.*"}}));
  EXPECT_EQ(unpack_call(st, w), (ArchiverCall{"C:\\PK\\PKUNZIP.EXE", {"-o", "D:\\DATA\\SWD12\\SWD12.ZIP"}}));
}

TEST(ArchivePaths, TrailingBackslashKeptOnlyForARoot) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\", "C:\\"}, {"C:\\SWD\\", "C:\\SWD"}, {"C:\\SWD", "C:\\SWD"}, {"\\", "\\"}, {"C:\\A\\", "C:\\A"}};
  // Length decides: "C:\" (3) and "\" (1) keep their backslash, while "C:\A\" (5) becomes "C:\A".
  for (const auto& [dir, current] : cases) EXPECT_EQ(current_dir_text(dir), current) << dir;
}

// Writes a ZIP archive with libzip holding the given entry names.
void write_zip(const std::filesystem::path& path, std::initializer_list<const char*> names) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr);
  for (const char* name : names) {
    // The 0 leaves the buffer with the caller; libzip reads it only at zip_close, so it must live
    // until then, as a literal does.
    zip_source_t* source = zip_source_buffer(zip, "x", 1, 0);
    ASSERT_GE(zip_file_add(zip, name, source, 0), 0);
  }
  ASSERT_EQ(zip_close(zip), 0);
}

TEST(ArchiveCheck, HoldsEveryNameRegardlessOfCase) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, common::starter_flavor());
  write_zip(drive.host("SWD3.ZIP"), {"WIN.INI", "system.ini"});
  drive.write("BROKEN.ZIP", "not an archive");
  const std::vector<std::string> both{"win.ini", "SYSTEM.INI"};
  EXPECT_TRUE(archive_holds(run.fs(), "C:\\SWD3.ZIP", both));
  EXPECT_TRUE(archive_holds(run.fs(), "C:\\SWD3.ZIP", {}));
  EXPECT_FALSE(archive_holds(run.fs(), "C:\\SWD3.ZIP", {"WIN.INI", "PROGMAN.INI"}));
  // An empty list asks for no entry, so only the missing file here, and the unreadable one below,
  // can make the answer false.
  EXPECT_FALSE(archive_holds(run.fs(), "C:\\NONE.ZIP", {}));
  EXPECT_FALSE(archive_holds(run.fs(), "C:\\BROKEN.ZIP", {}));
}

TEST(ArchiveCheck, SavedNamesSkipThoseNotAboveABlank) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, common::starter_flavor());
  // Number=4 asks for S1 to S4: the blank S2 and the absent S3 drop out, and S5 lies past the
  // count, leaving A.INI and B.INI.
  drive.write("FILES3.INI", "[Copy_Files]\r\nNumber=4\r\nS1=A.INI\r\nS2= \r\nS4=B.INI\r\nS5=C.INI\r\n");
  WorkingConfig w;
  w.file_list = "C:\\FILES3.INI";
  EXPECT_EQ(saved_names(run.rt(), w), (std::vector<std::string>{"A.INI", "B.INI"}));
}

}  // namespace
}  // namespace starter
