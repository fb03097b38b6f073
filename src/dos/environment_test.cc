/*
 * Checks both sources of variables: adding and removing in the map, and conversion and absence in
 * the process environment.
 */
#include "dos/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace dos {
namespace {

TEST(Environment, MapSetUnset) {
  MapEnvironment env(std::map<std::string, std::string>{{"SWDUSER", "ann"}});
  EXPECT_EQ(env.get("SWDUSER"), "ann");
  EXPECT_EQ(env.get("SWDPATH"), std::nullopt);
  env.set("SWDPATH", "C:\\SWD");
  EXPECT_EQ(env.get("SWDPATH"), "C:\\SWD");
  env.unset("SWDUSER");
  EXPECT_EQ(env.get("SWDUSER"), std::nullopt);
}

TEST(Environment, HostValuesAreConvertedFromUtf8) {
  ::setenv("SWD_ENV_TEST", "C:\\CAFÉ", 1);
  // The two UTF-8 bytes of É arrive as the single byte 0x90.
  EXPECT_EQ(HostEnvironment().get("SWD_ENV_TEST"), "C:\\CAF\x90");
  ::unsetenv("SWD_ENV_TEST");
  EXPECT_EQ(HostEnvironment().get("SWD_ENV_TEST"), std::nullopt);
}

}  // namespace
}  // namespace dos
