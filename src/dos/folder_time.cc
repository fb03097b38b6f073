/*
 * Compares folder modification times and measures their age against the system's real-time clock.
 */
#include "dos/folder_time.h"

#include <cstdint>

namespace dos {

namespace {

constexpr std::int64_t kWholeSecondsSettleNs = 3'000'000'000;
constexpr std::int64_t kFineSettleNs = 100'000'000;

std::int64_t nanoseconds(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

}  // namespace

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool settled_since(const timespec& mtime) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t settle = mtime.tv_nsec == 0 ? kWholeSecondsSettleNs : kFineSettleNs;
  // A time ahead of the clock gives a negative age and is not settled; one exactly 100 ms old with
  // a fraction is.
  return nanoseconds(now) - nanoseconds(mtime) >= settle;
}

}  // namespace dos
