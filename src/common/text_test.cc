/*
 * Checks the shared text helpers on literal inputs, mostly at the edges of their bytewise
 * comparisons.
 */
#include "common/text.h"

#include <string>

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(IsBlank, NotGreaterThan255BlanksByteByByte) {
  // Tab and \x1f lie below the blank, so that byte settles the comparison and the x after the tab
  // does not count.
  for (const std::string& text : {std::string(), std::string("   "), std::string(255, ' '), std::string("\t x"),
                                 std::string("  \x1f")})
    EXPECT_TRUE(is_blank(text)) << '"' << text << '"';
  // 256 blanks match all 255 and are longer, hence greater; \x82 must count as 130, not as a
  // negative char.
  for (const std::string& text : {std::string("a"), std::string("  !"), std::string("   \x82"),
                                 std::string(256, ' ')})
    EXPECT_FALSE(is_blank(text)) << '"' << text << '"';
}

TEST(AboveBlank, GreaterThanOneBlankByteByByte) {
  for (const char* text : {"A", "  ", " x", "\xE9"}) EXPECT_TRUE(above_blank(text)) << text;
  for (const char* text : {"", " ", "\t"}) EXPECT_FALSE(above_blank(text)) << text;
}

TEST(WithBackslash, DirectoryEndsInOneBackslash) {
  EXPECT_EQ(with_backslash("C:\\SWD"), "C:\\SWD\\");
  EXPECT_EQ(with_backslash("C:\\SWD\\"), "C:\\SWD\\");
  EXPECT_EQ(with_backslash("C:"), "C:\\");
}

TEST(NumberText, LeadingBlankUnlessNegative) {
  EXPECT_EQ(number_text(53), " 53");
  EXPECT_EQ(number_text(0), " 0");
  EXPECT_EQ(number_text(-1), "-1");
}

}  // namespace
}  // namespace common
