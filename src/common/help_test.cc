/*
 * Checks which argument lists are answered, with what text and status, using a string stream in
 * place of the terminal.
 */
#include "common/help.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace common {
namespace {

std::optional<int> answer(std::vector<const char*> args, std::ostream& out) {
  // The program name takes the first place, so argc is one more than the number of arguments
  // given.
  args.insert(args.begin(), "PROG");
  return answer_help(static_cast<int>(args.size()), args.data(), "PROG", "usage: PROG X\n", out);
}

TEST(AnswerHelp, OnlyAnArgumentListOfExactlyOneFlagIsAnswered) {
  struct Case {
    std::vector<const char*> args;
    std::optional<int> status;
    std::string out;
  };
  // The version is spelt out, so these rows must change together with kVersion.
  const Case cases[] = {
      {{"--help"}, 0, "usage: PROG X\n"},
      {{"-h"}, 0, "usage: PROG X\n"},
      {{"--version"}, 0, "PROG 7.2\n"},
      {{"-V"}, 0, "PROG 7.2\n"},
      {{}, std::nullopt, ""},
      {{"--help", "x"}, std::nullopt, ""},
      {{"/5P", "--help"}, std::nullopt, ""},
      {{"-H"}, std::nullopt, ""},
      {{"-v"}, std::nullopt, ""},
      {{"--helpme"}, std::nullopt, ""},
      {{"help"}, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    EXPECT_EQ(answer(c.args, out), c.status) << (c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(out.str(), c.out);
  }
}

TEST(AnswerHelp, AnOutputThatCannotTakeTheTextEndsWithStatusOne) {
  std::ostringstream out;
  // A stream already marked bad drops the text, which must show in the status.
  out.setstate(std::ios::badbit);
  EXPECT_EQ(answer({"--version"}, out), 1);
}

}  // namespace
}  // namespace common
