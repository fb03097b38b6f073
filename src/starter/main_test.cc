/*
 * Checks how arguments become the command string: joined with single blanks, converted to code
 * page 850 and upper-cased.
 */
#include "starter/main.h"

#include <gtest/gtest.h>

namespace starter {
namespace {

TEST(CommandString, LeadingBlanksGoAndOnlyAToZAreUpperCased) {
  // The trailing blank stays; only leading ones are cut.
  EXPECT_EQ(command_string("   /12s "), "/12S ");
  EXPECT_EQ(command_string(""), "");
  EXPECT_EQ(command_string("   "), "");
  EXPECT_EQ(command_string("/5\x82p"), "/5\x82P");  // e acute stays
}

TEST(CommandTail, ArgumentsJoinedWithBlanksInCodePage850) {
  EXPECT_EQ(command_tail({}), "");
  EXPECT_EQ(command_tail({"/12S"}), "/12S");
  EXPECT_EQ(command_tail({"/1", "2", "\xc3\xa9"}), "/1 2 \x82");
}

}  // namespace
}  // namespace starter
