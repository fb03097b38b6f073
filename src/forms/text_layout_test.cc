/*
 * Checks how text is split into lines, wrapped to a width and stripped of its access-key
 * ampersand. The wrapping and caption cases are tables run by a loop, and a failure prints the
 * input that caused it. Whole lists of lines are compared, so a lost or extra empty line fails
 * too.
 */
#include "forms/text_layout.h"

#include <gtest/gtest.h>

namespace forms {
namespace {

using Lines = std::vector<std::string>;

TEST(SplitLines, BreaksAtEveryKindOfLineEnd) {
  EXPECT_EQ(split_lines("one"), Lines({"one"}));
  // CR LF and LF CR count as one break, like a lone LF or CR, so four breaks give five lines.
  EXPECT_EQ(split_lines("a\r\nb\n\rc\nd\re"), Lines({"a", "b", "c", "d", "e"}));
  EXPECT_EQ(split_lines("a\r\n\r\nb"), Lines({"a", "", "b"}));
  // A break at the very end leaves an empty last line.
  EXPECT_EQ(split_lines("a\r\n"), Lines({"a", ""}));
}

TEST(WrapLine, BreaksAtTheLastBlankThatFits) {
  struct Case {
    const char* line;
    int width;
    Lines expected;
  };
  const Case cases[] = {
      {"one two three four", 11, {"one two", "three four"}},
      {"abcde fg", 5, {"abcde", "fg"}},                  // the blank at the edge is dropped
      {"abc   def", 4, {"abc", "def"}},                  // all blanks at the break go
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},         // a long word is cut
      {"   lead blanks", 8, {"   lead", "blanks"}},      // leading blanks stay
      {"    abcdefgh", 5, {"    a", "bcdef", "gh"}},     // blanks before a long word are text
      {"", 5, {""}},
      {"fits", 4, {"fits"}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_line(c.line, c.width), c.expected) << c.line;
  // Width 0 gives no lines at all, unlike the empty text above, which gives one empty line.
  EXPECT_TRUE(wrap_line("text", 0).empty());
}

TEST(WrapText, WrapsEveryLineOfTheText) {
  EXPECT_EQ(wrap_text("Top\r\nwrap this now", 10), Lines({"Top", "wrap this", "now"}));
}

TEST(AccessLetter, IsTheCharacterAfterTheAmpersand) {
  struct Case {
    const char* caption;
    const char* plain;
    int position;
    char letter;
  };
  // Position -1 and letter 0 mean no access letter. Positions count from 0 in the plain caption:
  // in "Save & quit" the q stands at 7.
  const Case cases[] = {
      {"E&xit", "Exit", 1, 'X'},
      {"&Backout Changes", "Backout Changes", 0, 'B'},
      {"OK", "OK", -1, 0},
      {"Save && &quit", "Save & quit", 7, 'Q'},
      {"Trailing&", "Trailing&", -1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plain_caption(c.caption), c.plain) << c.caption;
    EXPECT_EQ(access_position(c.caption), c.position) << c.caption;
    EXPECT_EQ(access_letter(c.caption), c.letter) << c.caption;
  }
}

}  // namespace
}  // namespace forms
