/*
 * Checks the password encoding against a worked value, by round trips under several keys, and at
 * the limits of length, character codes and key numbers.
 */
#include "setup/password_form.h"

#include <gtest/gtest.h>

namespace setup {
namespace {

TEST(PasswordForm, DefaultKeyStoresShiftThenShiftedCharacters) {
  // With base 48 and bias 10 the shift 0 fits: "0" then each code + 10.
  EXPECT_EQ(scramble("DEMO", {48, 10}), std::optional<std::string>("0NOWY"));
  EXPECT_EQ(unscramble("0NOWY", {48, 10}), std::optional<std::string>("DEMO"));
}

// Small letters are left out because typed_form turns them into capitals, leaving codes 33 to 96.
TEST(PasswordForm, RoundTripsEveryMatchableCharacterUnderOtherKeys) {
  std::string all;
  for (int c = 33; c <= 122; ++c)
    if (c < 'a') all += static_cast<char>(c);
  // The keys force different shifts. Base and bias 0 need shift 95, the first that lifts all codes
  // past 127; 255 and 200 need -41, so that 96 lands on 255.
  for (PasswordKey key : {PasswordKey{48, 10}, PasswordKey{0, 0}, PasswordKey{255, 200},
                          PasswordKey{200, 0}}) {
    const std::optional<std::string> stored = scramble(all, key);
    ASSERT_TRUE(stored) << key.base << "/" << key.bias;
    for (char c : *stored) {
      const int code = static_cast<unsigned char>(c);
      EXPECT_TRUE(code >= 33 && code != 127) << "stored code " << code;
    }
    EXPECT_EQ(unscramble(*stored, key), std::optional<std::string>(all));
  }
}

// The brace is code 123, one past the limit, and lengths 144 and 145 lie on either side of the
// maximum.
TEST(PasswordForm, RefusesWhatTheStarterCouldNeverMatch) {
  struct Case {
    const char* password;
    bool ok;
  } cases[] = {{"AB", true}, {"A", false}, {"", false}, {"TWO WORDS", false},
               {"BRACE{", false}, {"TAB\t", false}, {"!Z[`", true}};
  for (const Case& c : cases) EXPECT_EQ(!password_problem(c.password), c.ok) << c.password;
  EXPECT_FALSE(password_problem(std::string(144, 'X')));
  EXPECT_TRUE(password_problem(std::string(145, 'X')));
  EXPECT_EQ(typed_form("demo1x"), "DEMO1X");
}

TEST(PasswordForm, KeyPartsAreWholeNumbersUpTo255) {
  EXPECT_EQ(key_part(std::nullopt, 48), std::optional<int>(48));
  EXPECT_EQ(key_part(std::string("0"), 48), std::optional<int>(0));
  EXPECT_EQ(key_part(std::string("255"), 48), std::optional<int>(255));
  // "256" fails by value, "1000" by length, the empty text at once, and the others by a character
  // that is no digit.
  for (const char* bad : {"256", "-1", "", "1x", " 5", "1000"})
    EXPECT_FALSE(key_part(std::string(bad), 48)) << bad;
}

}  // namespace
}  // namespace setup
