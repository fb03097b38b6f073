#include "dos/late_close.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace dos {
namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

TEST(CloseLater, EveryDescriptorHandedOverIsClosedSoon) {
  std::vector<int> fds;
  for (int i = 0; i < 50; ++i) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    fds.push_back(fd);
    close_later(fd);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto any_open = [&] {
    for (int fd : fds)
      if (is_open(fd)) return true;
    return false;
  };
  while (any_open() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(any_open());
}

// However far the background closing falls behind, the descriptors waiting for
// it stay few: a program that opens and hands over thousands of files never runs
// out of descriptors under the usual limit.
TEST(CloseLater, DescriptorsWaitingStayFewUnderALowLimit) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit low = before;
  low.rlim_cur = 256;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  int failed_at = -1;
  for (int i = 0; i < 20000 && failed_at < 0; ++i) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      failed_at = i;
    } else {
      close_later(fd);
    }
  }
  ::setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_EQ(failed_at, -1) << "out of descriptors after " << failed_at << " files";
}

}  // namespace
}  // namespace dos
