#include "dos/time_zone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace dos {
namespace {

std::string local_time_of(std::time_t t) {
  ::tzset();
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[64];
  std::strftime(text, sizeof text, "%F %T %z %Z", &tm);
  return text;
}

// Pinned, the zone gives every time as the system's default did; a zone the
// user chose stays.
TEST(PinTimeZone, KeepsTheLocalTimesAndAZoneAlreadyChosen) {
  ::unsetenv("TZ");
  const std::time_t summer = 1782820800, winter = 1798761600;
  const std::string before_summer = local_time_of(summer), before_winter = local_time_of(winter);
  pin_time_zone();
  ASSERT_NE(std::getenv("TZ"), nullptr);
  EXPECT_EQ(local_time_of(summer), before_summer);
  EXPECT_EQ(local_time_of(winter), before_winter);

  ::setenv("TZ", "EST5EDT", 1);
  pin_time_zone();
  EXPECT_STREQ(std::getenv("TZ"), "EST5EDT");
  ::unsetenv("TZ");
}

}  // namespace
}  // namespace dos
