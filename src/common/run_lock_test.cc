/*
 * Checks the message text, a lock refused for the whole wait and a missing directory, on a
 * temporary drive. The refused case plays the other program itself, then lets go and expects the
 * same call to succeed.
 */
#include "common/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/ktomod1.h"
#include "testing/program_run.h"
#include "testing/temp_drive.h"
#include "dos/error.h"

namespace common {
namespace {

TEST(RunLockMessage, NamesTheDirectoryAsGiven) {
  EXPECT_EQ(run_lock_message("C:\\SWAPDESK\\"),
            "C:\\SWAPDESK\\ is in use by another Swapdesk program.  Try again when it has finished.");
}

TEST(RunLock, HeldElsewhereAfterTheWaitEndsTheProgramWithTheMessage) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  std::filesystem::create_directory(drive.host("SWD"));
  // flock belongs to the open file, not to the process, so this second open in the test conflicts
  // just as another program's would.
  const int other = ::open(drive.host("SWD").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  // Typed ahead, so that the message box finds its answer waiting; pending() below shows that it
  // was used up.
  run.script().type("\r");
  const auto start = std::chrono::steady_clock::now();
  try {
    take_run_lock(run.rt(), "C:\\SWD\\");
    FAIL() << "a refused lock must end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 1);
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, dos::kLockWait);
  EXPECT_EQ(run.script().pending(), 0u) << "the message was shown";
  EXPECT_TRUE(run.script().last_shows("C:\\SWD\\ is in use by another Swapdesk"));
  ::close(other);

  const dos::DirLock lock = take_run_lock(run.rt(), "C:\\SWD\\");
  const int again = ::open(drive.host("SWD").c_str(), O_RDONLY | O_DIRECTORY);
  // LOCK_NB makes a conflict fail at once instead of blocking the test.
  EXPECT_NE(::flock(again, LOCK_EX | LOCK_NB), 0) << "the lock is held";
  ::close(again);
}

TEST(RunLock, MissingDirectoryThrows) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  EXPECT_THROW(take_run_lock(run.rt(), "C:\\NOWHERE"), dos::Error);
}

}  // namespace
}  // namespace common
