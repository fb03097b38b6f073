/*
 * Checks the password rules and the stored form in both directions. A helper decodes a whole
 * stored entry through unscramble_char, so the round trip tests the search for a shift against the
 * decoding, not against fixed text.
 */
#include "common/password_form.h"

#include <gtest/gtest.h>

namespace common {
namespace {

// Takes the shift from the first character, as a reader of the entry must: "0NOWY" with base 48
// gives k = 0.
std::string unscramble(const std::string& stored, PasswordKey key) {
  const int k = static_cast<unsigned char>(stored[0]) - key.base;
  std::string password;
  for (char c : stored.substr(1)) password += unscramble_char(c, k, key.bias).value_or('?');
  return password;
}

TEST(PasswordConstant, WholeNumbersFrom0To255) {
  EXPECT_EQ(parse_password_constant("0"), 0);
  EXPECT_EQ(parse_password_constant("255"), 255);
  EXPECT_EQ(parse_password_constant(" 48 "), 48);
  for (const char* bad : {"256", "-1", "+5", "1.0", "0x10", "ab", " ", "1000"})
    EXPECT_FALSE(parse_password_constant(bad)) << bad;
}

TEST(Unscramble, SubtractsShiftAndBias) {
  EXPECT_EQ(unscramble_char(static_cast<char>('A' + 15), 5, 10), 'A');
  // Code 15 less 5 and 10 is 0, the lowest code accepted; 14 gives -1 and is refused.
  EXPECT_EQ(unscramble_char('\x0f', 5, 10), '\0');
  EXPECT_FALSE(unscramble_char('\x0e', 5, 10));
  // A negative shift can lift a code above 255.
  EXPECT_FALSE(unscramble_char('\xff', -1, 0));
}

TEST(Scramble, DefaultKeyStoresTheBaseThenShiftedCharacters) {
  // With base 48 and bias 10 the shift 0 fits: "0" then each code + 10.
  EXPECT_EQ(scramble("DEMO", {48, 10}), std::optional<std::string>("0NOWY"));
}

TEST(Scramble, RoundTripsEveryMatchableCharacterUnderOtherKeys) {
  std::string all;
  // Small letters are left out because typed_form turns them into capitals, which leaves the codes
  // 33 to 96.
  for (int c = 33; c <= 122; ++c)
    if (c < 'a') all += static_cast<char>(c);
  // The keys force different shifts. Base 0 with bias 0 needs 95, as smaller shifts leave the base
  // below 33 or put a character on 127; base 255 with bias 200 needs -41, so that 96 ends at 255.
  for (PasswordKey key : {PasswordKey{48, 10}, PasswordKey{0, 0}, PasswordKey{255, 200},
                          PasswordKey{200, 0}}) {
    const std::optional<std::string> stored = scramble(all, key);
    ASSERT_TRUE(stored) << key.base << "/" << key.bias;
    for (char c : *stored) {
      const int code = static_cast<unsigned char>(c);
      EXPECT_TRUE(code >= 33 && code != 127) << "stored code " << code;
    }
    EXPECT_EQ(unscramble(*stored, key), all);
  }
}

TEST(Scramble, RefusesWhatTheStarterCouldNeverMatch) {
  struct Case {
    const char* password;
    bool ok;
  } cases[] = {{"AB", true}, {"A", false}, {"", false}, {"TWO WORDS", false},
               {"BRACE{", false}, {"TAB\t", false}, {"!Z[`", true}};
  // The brace, code 123, lies just past the last code allowed.
  for (const Case& c : cases) EXPECT_EQ(!password_problem(c.password), c.ok) << c.password;
  EXPECT_FALSE(password_problem(std::string(144, 'X')));
  EXPECT_TRUE(password_problem(std::string(145, 'X')));
  EXPECT_EQ(typed_form("demo1x"), "DEMO1X");
}

}  // namespace
}  // namespace common
