#include "dos/late_close.h"

#include <fcntl.h>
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

}  // namespace
}  // namespace dos
