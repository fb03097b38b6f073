#include "common/settings_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace common {
namespace {

SettingsLines three_sections() {
  return SettingsLines({"; head", "[A]", "K=a", "k=a2", "[B]", "K=b", "X=B=1", "[a]", "K=second A", "[D]", "K=d"});
}

TEST(SettingsLines, LookupsFindTheFirstKeyOfTheFirstSection) {
  const SettingsLines lines = three_sections();
  EXPECT_EQ(lines.value("a", "k"), "a");
  EXPECT_EQ(lines.value("B", "K"), "b");
  EXPECT_EQ(lines.value("B", "X=B"), "1") << "a key holding \"=\"";
  EXPECT_EQ(lines.value("B", "X"), "B=1");
  EXPECT_EQ(lines.value("D", "K"), "d");
  EXPECT_EQ(lines.value("A", "X"), std::nullopt) << "not in the section";
  EXPECT_EQ(lines.value("C", "K"), std::nullopt);
}

// Rewrites that add lines in the middle, at the end and as a new section; each
// lookup afterwards sees the lines as they now stand.
TEST(SettingsLines, LookupsAfterEachKindOfRewrite) {
  SettingsLines lines = three_sections();
  lines.set("A", "New", "1");   // inserted before [B]: the later lines move
  lines.set("B", "K", "b2");    // replaced
  lines.set("A", "K", "both");  // replaces both of A's K lines
  lines.set("d", "Last", "9");  // added at the end of the file's last section
  lines.set("C", "K", "c");     // a new section at the end
  lines.set("B", "X=B", "2");   // a key holding "="
  EXPECT_EQ(lines.lines(),
            (std::vector<std::string>{"; head", "[A]", "K=both", "K=both", "NEW=1", "[B]", "K=b2", "X=B=2", "[a]",
                                      "K=second A", "[D]", "K=d", "LAST=9", "[C]", "K=c"}));
  struct Lookup {
    const char* section;
    const char* key;
    const char* value;
  };
  for (const Lookup& l : {Lookup{"A", "New", "1"}, Lookup{"B", "K", "b2"}, Lookup{"a", "K", "both"},
                          Lookup{"D", "Last", "9"}, Lookup{"C", "K", "c"}, Lookup{"B", "X", "B=2"}}) {
    EXPECT_EQ(lines.value(l.section, l.key), l.value) << l.section << " " << l.key;
  }
}

TEST(SettingsLines, AGrowingFileListKeepsEveryKey) {
  SettingsLines lines({"[COPY_FILES]"});
  constexpr int kKeys = 6000;
  for (int k = 1; k <= kKeys; ++k) lines.set("Copy_Files", "S" + std::to_string(k), std::to_string(k));
  lines.set("Copy_Files", "Number", std::to_string(kKeys));
  ASSERT_EQ(lines.lines().size(), kKeys + 2u);
  for (int k = 1; k <= kKeys; k += 599)
    EXPECT_EQ(lines.value("copy_files", "s" + std::to_string(k)), std::to_string(k));
  EXPECT_EQ(lines.value("Copy_Files", "S60000"), std::nullopt);
  EXPECT_EQ(lines.lines().back(), "NUMBER=6000");
}

// A key rewritten over and over leaves its old texts behind, which are given up
// as they pile up; every line keeps its bytes.
TEST(SettingsLines, AKeyRewrittenOverAndOverLeavesTheOtherLinesAsTheyWere) {
  SettingsLines lines = three_sections();
  for (int n = 0; n < 20000; ++n) lines.set("B", "K", std::string(n % 50, 'v') + std::to_string(n));
  EXPECT_EQ(lines.lines(), (std::vector<std::string>{"; head", "[A]", "K=a", "k=a2", "[B]",
                                                     "K=" + std::string(19999 % 50, 'v') + "19999", "X=B=1", "[a]",
                                                     "K=second A", "[D]", "K=d"}));
  EXPECT_EQ(lines.value("D", "K"), "d");
  EXPECT_EQ(lines.value("B", "X"), "B=1");
}

}  // namespace
}  // namespace common
