#include "dos/folder_time.h"

#include <ctime>

#include <gtest/gtest.h>

namespace dos {
namespace {

// A folder is settled once it kept still for longer than a step of its file
// system's clock: 3 s for times in whole seconds, 100 ms for finer ones.
TEST(SettledSince, WaitsForTheStepOfTheFileSystemsClock) {
  const std::time_t now = ::time(nullptr);
  struct Case {
    const char* what;
    timespec mtime;
    bool settled;
  };
  for (const Case& c : {
           Case{"whole seconds, 1 s ago", {now - 1, 0}, false},
           Case{"whole seconds, 5 s ago", {now - 5, 0}, true},
           Case{"fine, 2 s ago", {now - 2, 500'000'000}, true},
           Case{"fine, later than the clock", {now + 60, 1}, false},
       }) {
    EXPECT_EQ(settled_since(c.mtime), c.settled) << c.what;
  }
}

}  // namespace
}  // namespace dos
