/*
 * Checks that each variable lands in its own field under its own name, and how password constants
 * treat empty, padded and out-of-range text.
 */
#include "common/swd_environment.h"

#include <gtest/gtest.h>

#include "common/password_form.h"

namespace common {
namespace {

TEST(SwdEnvironment, EachVariableByItsNameUnsetReadAsEmpty) {
  // SWDUSER is left out while SWDDATAPATH is set to nothing; both must read as empty.
  const dos::MapEnvironment env({{"SWDWINPATH", "C:\\WINDOWS"},
                                 {"SWDPATH", "C:\\SWD\\"},
                                 {"SWDDATAPATH", ""},
                                 {"SWDPWDBASE", " 60 "},
                                 {"SWDPWDBIAS", "0"}});
  const SwdEnvironment vars = read_swd_environment(env);
  // Pairs each field with its expected name as well as its value, so two swapped fields would
  // fail.
  const std::pair<const Variable*, Variable> cases[] = {
      {&vars.win_path, {"SWDWINPATH", "C:\\WINDOWS"}}, {&vars.swd_path, {"SWDPATH", "C:\\SWD\\"}},
      {&vars.data_path, {"SWDDATAPATH", ""}},          {&vars.user, {"SWDUSER", ""}},
      {&vars.password_base, {"SWDPWDBASE", " 60 "}},  {&vars.password_bias, {"SWDPWDBIAS", "0"}}};
  for (const auto& [got, want] : cases) {
    EXPECT_EQ(got->name, want.name);
    EXPECT_EQ(got->value, want.value) << want.name;
  }
}

TEST(SwdEnvironment, PasswordConstantEmptyKeepsTheDefault) {
  EXPECT_EQ(password_constant({"SWDPWDBASE", ""}, PasswordKey{}.base), 48);
  EXPECT_EQ(password_constant({"SWDPWDBASE", " 60 "}, 48), 60);
  // Zero is a value in its own right and must not give way to the fallback of 10.
  EXPECT_EQ(password_constant({"SWDPWDBIAS", "0"}, 10), 0);
  // One past the largest allowed value, 255: the result is nothing, not the fallback.
  EXPECT_EQ(password_constant({"SWDPWDBIAS", "256"}, 10), std::nullopt);
}

}  // namespace
}  // namespace common
