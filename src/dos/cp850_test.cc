#include "dos/cp850.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <cwctype>
#include <optional>
#include <utility>

namespace dos {
namespace {

TEST(Cp850, ConvertsAccentedNamesBothWays) {
  EXPECT_EQ(to_utf8("CAF\x90.TXT"), "CAFÉ.TXT");
  EXPECT_EQ(to_utf8("caf\x82 \x81" "ber"), "café über");
  EXPECT_EQ(from_utf8("café über"), "caf\x82 \x81" "ber");
  EXPECT_EQ(from_utf8("plain ASCII"), "plain ASCII");
}

TEST(Cp850, EveryByteRoundTrips) {
  for (int b = 1; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(from_utf8(to_utf8(byte)), byte) << b;
  }
}

TEST(Cp850, UnconvertibleAndInvalidInputBecomesQuestionMark) {
  EXPECT_EQ(from_utf8("a\xE6\x97\xA5z"), "a?z");  // a CJK character: one '?'
  EXPECT_EQ(from_utf8("a\xFFz"), "a?z");          // not UTF-8
  EXPECT_EQ(from_utf8("a\xC3"), "a?");            // cut-off sequence
  EXPECT_EQ(from_utf8("\xE2\x82\xAC""5"), "?5");  // the euro sign is not in code page 850
}

// A host text has an exact form only when converting it and back gives the
// same bytes; é written decomposed (e and a combining accent) does not.
TEST(Cp850, ExactFormOnlyWhereTheConversionLosesNothing) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"WIN.INI", "WIN.INI"},
      {"?.INI", "?.INI"},
      {"CAF\xC3\x89.INI", "CAF\x90.INI"},         // É, composed
      {"\xC3\xBC\xC3\x9F", "\x81\xE1"},           // üß
      {"\xE2\x95\x94\xE2\x96\x91", "\xC9\xB0"},   // ╔░
      {"\xC2\xA0", "\xFF"},                      // no-break space, the last byte
      {"\xE4\xB8\xAD\xE5\x9B\xBD.INI", std::nullopt},  // 中国
      {"\xFF.INI", std::nullopt},                // not UTF-8
      {"CAFE\xCC\x81.INI", std::nullopt},        // É, decomposed
      {"\xE2\x82\xAC", std::nullopt},            // €
      {"a\xC3", std::nullopt},                   // cut-off sequence
  };
  for (const auto& [utf8, cp850] : cases) EXPECT_EQ(exact_from_utf8(utf8), cp850) << utf8;
}

TEST(Cp850, EscapedFormShowsTheBytesThatDoNotConvert) {
  EXPECT_EQ(escaped_from_utf8("\xE4\xB8\xAD\xC3\xA9.INI"), "\\xE4\\xB8\\xAD\x82.INI");
  EXPECT_EQ(escaped_from_utf8("\xFF.INI"), "\\xFF.INI");
  EXPECT_EQ(escaped_from_utf8("a\xC3"), "a\\xC3");
  EXPECT_EQ(escaped_from_utf8("WIN.INI"), "WIN.INI");
}

TEST(Cp850, UpperAndLower) {
  EXPECT_EQ(upper("win.ini"), "WIN.INI");
  EXPECT_EQ(upper("\x81\x82\x87\xA4"), "\x9A\x90\x80\xA5");  // üéçñ
  EXPECT_EQ(lower("\x9A\x90\x80\xA5"), "\x81\x82\x87\xA4");
  EXPECT_EQ(lower("WIN.INI"), "win.ini");
  EXPECT_EQ(upper("\xE1\xE6"), "\xE1\xE6");  // ß and µ have no capitals here
}

// The fixed case tables agree with the Unicode case mapping for every letter of
// the code page whose other case is in the code page too.
TEST(Cp850, CaseTablesAgreeWithUnicode) {
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  auto wide = [](char c) {
    const std::string utf8 = to_utf8(std::string(1, c));
    wchar_t wc = 0;
    std::mbstate_t state{};
    std::mbrtowc(&wc, utf8.data(), utf8.size(), &state);
    return wc;
  };
  std::wstring code_page;
  for (int b = 0; b < 256; ++b) code_page += wide(static_cast<char>(b));
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const wchar_t wc = code_page[b];
    const bool capital_here = code_page.find(static_cast<wchar_t>(std::towupper(wc))) != std::wstring::npos;
    const bool small_here = code_page.find(static_cast<wchar_t>(std::towlower(wc))) != std::wstring::npos;
    if (wc == L'ı') continue;  // dotless i: its capital is plain I, whose small form is i
    EXPECT_EQ(wide(upper(c)), capital_here ? static_cast<wchar_t>(std::towupper(wc)) : wc) << b;
    EXPECT_EQ(wide(lower(c)), small_here ? static_cast<wchar_t>(std::towlower(wc)) : wc) << b;
  }
  std::setlocale(LC_CTYPE, "C");
}

}  // namespace
}  // namespace dos
