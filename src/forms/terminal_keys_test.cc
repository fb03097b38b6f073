/*
 * Checks the key decoders against tables of inputs and the key code, ascii and shift bits each
 * should give, without starting a terminal. Decoders that return an Event are compared through
 * expect_event, while Utf8Input is fed whole byte runs through characters_of. Most tests also
 * cover input that must give nothing, since the decoders report unknown keys that way.
 */
#include "forms/terminal_keys.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>

namespace forms {
namespace {

struct Expected {
  int key_code, ascii, shift;
};

// The ASSERT leaves this helper before an empty optional is read, but not the calling test, so the
// remaining rows of a table still run. `what` names the row that failed.
void expect_event(const std::optional<Event>& event, Expected want, const std::string& what) {
  ASSERT_TRUE(event.has_value()) << what;
  EXPECT_EQ(event->type, Event::Type::Key) << what;
  EXPECT_EQ(event->key_code, want.key_code) << what;
  EXPECT_EQ(event->ascii, want.ascii) << what;
  EXPECT_EQ(event->shift, want.shift) << what;
}

TEST(TerminalKeysTest, CharactersBecomePcKeys) {
  // The key code and the character differ where the PC key is a letter: 'a' has key code 'A'. The
  // '-' and the accented letters expect key code 0, so only their ascii identifies them.
  const struct { wchar_t ch; Expected want; } cases[] = {
      {L'\r', {13, 13, 0}},     {L'\n', {13, 13, 0}},        {L'\t', {9, 9, 0}},
      {27, {27, 27, 0}},        {127, {8, 8, 0}},            {8, {8, 8, 0}},
      {L'a', {'A', 'a', 0}},    {L'Q', {'Q', 'Q', kShift}},  {L'7', {'7', '7', 0}},
      {L' ', {32, 32, 0}},      {L'-', {0, '-', 0}},         {3, {'C', 3, kCtrl}},
      // Accented letters arrive as Unicode and are typed in code page 850.
      {L'\u00e9', {0, 0x82, 0}}, {L'\u00dc', {0, 0x9A, 0}},
  };
  for (const auto& c : cases) expect_event(decode_character(c.ch), c.want, "char " + std::to_string(c.ch));
}

TEST(TerminalKeysTest, CharactersWithoutCodePage850FormAreDropped) {
  EXPECT_FALSE(decode_character(L'\u20ac').has_value());  // the euro sign
  EXPECT_FALSE(decode_character(L'\u4e2d').has_value());
  // 0x1f lies above the Ctrl letters, which end at 26, and below the space, so it has no key.
  EXPECT_FALSE(decode_character(0x1f).has_value());
}

// The characters that a run of bytes gives, each as its code.
std::wstring characters_of(std::string_view bytes) {
  // One decoder serves the whole run, so a bad sequence can be seen to leave the characters after
  // it intact.
  Utf8Input input;
  std::wstring out;
  for (const char b : bytes)
    if (const std::optional<wchar_t> ch = input.add(static_cast<unsigned char>(b))) out += *ch;
  return out;
}

TEST(TerminalKeysTest, Utf8InputDropsWhatIsNotACharacterAndGoesOn) {
  // Some literals are split, as in "\x80" "2", because a hex escape would otherwise take in the
  // digit or letter that follows.
  const struct {
    const char* what;
    std::string_view bytes;
    std::wstring_view characters;
  } cases[] = {
      {"ASCII", "a1", L"a1"},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", L"\u00e9\u20ac\U0001F600"},
      {"a lone continuation byte", "\x80" "2", L"2"},
      {"a byte that starts nothing", "\xFF\xC0\xF5" "x", L"x"},
      {"a character cut short", "\xE2\x82" "1\xC3\xA9", L"1\u00e9"},
      {"cut short by another start", "\xE2\xC3\xA9", L"\u00e9"},
      {"overlong", "\xE0\x80\xAF" "a", L"a"},
      {"a surrogate", "\xED\xA0\x80" "b", L"b"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80" "c", L"c"},
  };
  for (const auto& c : cases) EXPECT_EQ(characters_of(c.bytes), c.characters) << c.what;
}

TEST(TerminalKeysTest, FunctionKeys) {
  // The higher numbers are modified keys in groups of twelve: F40 is 39 places after F1, and 39 /
  // 12 = 3 with 3 left over gives Ctrl+Shift and F4 (key code 115).
  const struct { int key; Expected want; } cases[] = {
      {KEY_UP, {kKeyUp, 0, 0}},          {KEY_NPAGE, {kKeyPageDown, 0, 0}},
      {KEY_HOME, {kKeyHome, 0, 0}},      {KEY_DC, {kKeyDelete, 0, 0}},
      {KEY_BACKSPACE, {8, 8, 0}},        {KEY_ENTER, {13, 13, 0}},
      {KEY_BTAB, {9, 9, kShift}},        {KEY_SLEFT, {kKeyLeft, 0, kShift}},
      {KEY_F(1), {112, 0, 0}},           {KEY_F(12), {123, 0, 0}},
      {KEY_F(14), {113, 0, kShift}},     {KEY_F(28), {115, 0, kCtrl}},
      {KEY_F(40), {115, 0, kShift | kCtrl}},
      // Alt+F4 in xterm's and tmux's terminfo: it closes a form with a control box.
      {KEY_F(52), {115, 0, kAlt}},       {KEY_F(61), {112, 0, kShift | kAlt}},
  };
  for (const auto& c : cases) expect_event(decode_function_key(c.key), c.want, keyname(c.key));
  // Mouse events share the KEY_ numbering but are not keys, so they must fall through the table.
  EXPECT_FALSE(decode_function_key(KEY_MOUSE).has_value());
}

TEST(TerminalKeysTest, ExtendedKeyNamesCarryModifiers) {
  expect_event(decode_key_name("kUP"), {kKeyUp, 0, kShift}, "kUP");
  expect_event(decode_key_name("kLFT5"), {kKeyLeft, 0, kCtrl}, "kLFT5");
  expect_event(decode_key_name("kEND3"), {kKeyEnd, 0, kAlt}, "kEND3");
  expect_event(decode_key_name("kNXT6"), {kKeyPageDown, 0, kShift | kCtrl}, "kNXT6");
  EXPECT_FALSE(decode_key_name("kxIN").has_value());
  // The digit 9 is outside the range 2 to 8, so a known stem alone is not enough.
  EXPECT_FALSE(decode_key_name("kUP9").has_value());
}

TEST(TerminalKeysTest, EscapeSequences) {
  // Each row is the text after the ESC, which is itself left out; the empty first row is therefore
  // the Esc key, and the last row, a lone "[", is Alt with that key rather than a broken sequence.
  const struct { std::wstring rest; Expected want; } cases[] = {
      {L"", {27, 27, 0}},
      // Alt with a letter keeps the letter so that access letters work.
      {L"x", {'X', 'x', kAlt}},
      {L"Y", {'Y', 'Y', kShift | kAlt}},
      // Shift+Enter as modifyOtherKeys and as CSI u.
      {L"[27;2;13~", {13, 13, kShift}},
      {L"[13;2u", {13, 13, kShift}},
      {L"[27;5;9~", {9, 9, kCtrl}},
      {L"[97;6u", {'A', 1, kShift | kCtrl}},
      {L"[127;3u", {8, 8, kAlt}},
      {L"[1;2A", {kKeyUp, 0, kShift}},
      {L"[1;5D", {kKeyLeft, 0, kCtrl}},
      {L"[A", {kKeyUp, 0, 0}},
      {L"OH", {kKeyHome, 0, 0}},
      {L"OQ", {113, 0, 0}},
      {L"[1;3S", {115, 0, kAlt}},  // Alt+F4 where the terminfo has no name for it
      {L"[Z", {9, 9, kShift}},
      {L"[5~", {kKeyPageUp, 0, 0}},
      {L"[3;2~", {kKeyDelete, 0, kShift}},
      {L"[15~", {116, 0, 0}},
      {L"[24;2~", {123, 0, kShift}},
      {L"[", {0, '[', kAlt}},
  };
  for (const auto& c : cases) {
    expect_event(decode_escape(c.rest), c.want, std::string(c.rest.begin(), c.rest.end()));
  }
  // Three ways to be refused: '<' is no parameter character, 99 is no known "~" key, and "]"
  // starts neither kind of sequence that is decoded.
  EXPECT_FALSE(decode_escape(L"[<0;10;5M").has_value());
  EXPECT_FALSE(decode_escape(L"[99~").has_value());
  EXPECT_FALSE(decode_escape(L"]0;x").has_value());
}

TEST(TerminalKeysTest, EscapeCompleteAtTheFinalCharacter) {
  // Sequences cut off after a digit or ';' must stay incomplete, as both lie below 0x40, where
  // final characters begin; ending early there would leave the rest to be read as typed text.
  const struct { std::wstring rest; bool complete; } cases[] = {
      {L"", false},     {L"x", true},       {L"[", false},   {L"O", false},
      {L"OP", true},    {L"[27;2;1", false}, {L"[27;2;13~", true}, {L"[13;2u", true},
      {L"[1;", false},  {L"[A", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escape_complete(c.rest), c.complete) << std::string(c.rest.begin(), c.rest.end());
  }
}

}  // namespace
}  // namespace forms
