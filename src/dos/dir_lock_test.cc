/*
 * Tests the directory lock with real flock calls on a temporary drive. Such a lock belongs to an
 * open description, not to a process, so a second open of the directory in the same process
 * competes for it as another program would. Waiting is tested against a thread that lets go, and
 * release on death and inheritance against child processes.
 */
#include "dos/dir_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "testing/child.h"
#include "testing/temp_drive.h"
#include "testing/thrown_code.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace dos {
namespace {

// Drive C: with an empty directory C:\SWD.
class DirLockTest : public ::testing::Test {
 protected:
  DirLockTest() : swd(dir.make_dir("c/SWD")) {
    env.set("SWD_DRIVE_C", (dir.root() / "c").string());
    // The member initializer built fsys before SWD_DRIVE_C was set, so it is built again with the
    // variable in place.
    fsys = FileSystem(env, dir.root());
  }

  // Whether another open description of the directory can take the lock now.
  bool free_now() const {
    const int fd = ::open(swd.c_str(), O_RDONLY | O_DIRECTORY);
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    // The descriptor is closed by now, so a successful probe does not keep the lock.
    return taken;
  }

  testkit::TempDrive dir;
  fs::path swd;
  MapEnvironment env;
  FileSystem fsys{env, dir.root()};
};

TEST_F(DirLockTest, HeldUntilItsEndAndLeavesNoFile) {
  std::optional<DirLock> lock = DirLock::acquire(fsys, "c:\\swd", 0ms);
  ASSERT_TRUE(lock);
  EXPECT_FALSE(free_now());
  DirLock moved = std::move(*lock);
  // Destroys the moved-from object, whose descriptor is -1; the lock must stay with `moved`.
  lock.reset();
  EXPECT_FALSE(free_now());
  EXPECT_TRUE(fs::is_empty(swd));
  moved = *DirLock::acquire(fsys, "C:\\", 0ms);  // gives up C:\SWD
  EXPECT_TRUE(free_now());
}

TEST_F(DirLockTest, WaitsWhileAnotherHoldsItThenGivesUp) {
  const int other = ::open(swd.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(DirLock::acquire(fsys, "C:\\SWD", 200ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);

  std::thread release([&] {
    // `other` still holds the lock here, so acquire has to poll until this thread closes it.
    std::this_thread::sleep_for(150ms);
    ::close(other);
  });
  start = std::chrono::steady_clock::now();
  EXPECT_TRUE(DirLock::acquire(fsys, "C:\\SWD", 5s));
  const auto waited = std::chrono::steady_clock::now() - start;
  release.join();
  EXPECT_GE(waited, 150ms);
  EXPECT_LT(waited, 1s);
}

TEST_F(DirLockTest, ReleasedWhenItsHolderIsKilled) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  testkit::Child holder = testkit::Child::fork([&] {
    const std::optional<DirLock> lock = DirLock::acquire(fsys, "C:\\SWD", 0ms);
    if (::write(ready[1], lock ? "y" : "n", 1) != 1) return 1;
    ::pause();
    return 0;
  });
  ::close(ready[1]);
  char answer = 0;
  // Blocks until the child has tried for the lock, so the parent's own attempt cannot come first.
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  EXPECT_EQ(answer, 'y');
  EXPECT_FALSE(DirLock::acquire(fsys, "C:\\SWD", 100ms));
  holder.kill(SIGKILL);
  // Once the child is reaped its descriptors are closed, so an acquire with no waiting time must
  // succeed.
  holder.wait();
  EXPECT_TRUE(DirLock::acquire(fsys, "C:\\SWD", 0ms));
  ::close(ready[0]);
}

TEST_F(DirLockTest, NotInheritedByStartedPrograms) {
  std::optional<DirLock> lock = DirLock::acquire(fsys, "C:\\SWD", 0ms);
  ASSERT_TRUE(lock);
  // The child outlives the reset below; had it inherited the descriptor, it would share the open
  // description and keep the lock.
  testkit::Child child = testkit::Child::start({.program = "sleep", .args = {"10"}});
  lock.reset();
  EXPECT_TRUE(free_now());
  child.kill(SIGKILL);
  child.wait();
}

TEST_F(DirLockTest, MissingDirectoryThrows) {
  EXPECT_EQ(testkit::thrown_code([&] { DirLock::acquire(fsys, "C:\\NOWHERE", 0ms); }), 76);
  EXPECT_EQ(testkit::thrown_code([&] { DirLock::acquire(fsys, "D:\\", 0ms); }), 76);
  // Opening a plain file with O_DIRECTORY fails with ENOTDIR, which also maps to 76.
  dir.write("c/SWD/KTOSWD.INI");
  EXPECT_EQ(testkit::thrown_code([&] { DirLock::acquire(fsys, "C:\\SWD\\KTOSWD.INI", 0ms); }), 76);
}

}  // namespace
}  // namespace dos
