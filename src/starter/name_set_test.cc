/*
 * Checks that NameSet ignores case by code page 850, notices names added twice and stays right
 * when adds and look-ups alternate.
 */
#include "starter/name_set.h"

#include <gtest/gtest.h>

#include <string>

namespace starter {
namespace {

TEST(NameSet, NamesCompareAsDosComparesThem) {
  NameSet set;
  // The literal is split because the hex escape would otherwise take in the letter a as a further
  // digit.
  for (const char* name : {"WIN.INI", "progman.ini", "Readme", "\x87" "a.txt"}) set.add(name);
  const struct {
    const char* name;
    bool held;
  } cases[] = {
      {"WIN.INI", true},     {"win.ini", true}, {"PROGMAN.INI", true}, {"README", true},
      {"\x80" "A.TXT", true},  // cp850: c-cedilla upper-cases to C-cedilla
      {"WIN.IN", false},     {"WIN.INI.", false}, {"", false},       {"SYSTEM.INI", false},
  };
  for (const auto& c : cases) EXPECT_EQ(set.contains(c.name), c.held) << c.name;
  EXPECT_FALSE(set.has_twice());
  // Added after a look-up, so the next one has to sort again.
  set.add("Win.Ini");
  EXPECT_TRUE(set.has_twice());
  EXPECT_TRUE(set.contains("WIN.INI"));
}

TEST(NameSet, ThousandsAddedInAnyOrder) {
  NameSet set;
  for (int i = 4999; i >= 0; i -= 2) set.add("F" + std::to_string(i) + ".DAT");
  EXPECT_TRUE(set.contains("f1.dat"));
  EXPECT_TRUE(set.contains("F4999.DAT"));
  EXPECT_FALSE(set.contains("F2.DAT"));
  // The even numbers join the odd ones already sorted, in lower case and rising order; all 5000
  // must then be found, none twice.
  for (int i = 0; i < 5000; i += 2) set.add("f" + std::to_string(i) + ".dat");
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(set.contains("F" + std::to_string(i) + ".DAT")) << i;
  EXPECT_FALSE(set.has_twice());
  EXPECT_FALSE(set.contains("F5000.DAT"));
}

TEST(NameSet, EmptyHoldsNothing) {
  const NameSet set;
  EXPECT_FALSE(set.contains("A"));
  EXPECT_FALSE(set.has_twice());
}

}  // namespace
}  // namespace starter
