/*
 * Turns what the terminal sends into key Events in three stages. Utf8Input joins bytes into
 * characters, and decode_character makes a PC key of one character by way of code page 850.
 * escape_complete says when the text after an ESC is whole, and decode_escape then splits it into
 * an Alt key, an "O" sequence or a control sequence. Keys that ncurses has already recognised go
 * through decode_function_key or decode_key_name instead. The decoders keep no state and return
 * nothing for input without a PC key; only Utf8Input remembers anything between calls.
 */
#include "forms/terminal_keys.h"

#include <curses.h>

#include <string>
#include <utility>
#include <vector>

#include "dos/cp850.h"

namespace forms {
namespace {

constexpr int kKeyInsert = 45;

// Backspace, Tab, Enter and Esc also have a character, so they go out as character events; every
// other key gets ascii 0.
Event plain_key(int key_code, int shift = 0) {
  switch (key_code) {
    case kKeyBack: case kKeyTab: case kKeyReturn: case kKeyEscape: return Event::character(key_code, shift);
    default: return Event::key(key_code, 0, shift);
  }
}

// The xterm modifier parameter (1 + Shift 1 + Alt 2 + Ctrl 4) as shift bits.
int modifier_bits(int parameter) {
  // The parameter is one more than the bit sum: 6 gives m = 5, Shift and Ctrl. A missing parameter
  // reads as 0 and, like 1, means no modifiers.
  const int m = parameter > 1 ? parameter - 1 : 0;
  return ((m & 1) ? kShift : 0) | ((m & 2) ? kAlt : 0) | ((m & 4) ? kCtrl : 0);
}

// dos::from_utf8 takes UTF-8, so a single character is encoded for it here: U+00E9 becomes C3 A9.
// The caller has already refused values above 0x10FFFF.
std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// A key given by its character code with modifiers (modifyOtherKeys, CSI u).
std::optional<Event> key_with_modifiers(int code, int shift) {
  // Backspace may come as 127; it is folded into the PC code first so that the test below catches
  // it with its modifiers.
  if (code == 127) code = kKeyBack;
  if (code == kKeyBack || code == kKeyTab || code == kKeyReturn || code == kKeyEscape) {
    return Event::character(code, shift);
  }
  // The code may be that of the unshifted letter, so Shift makes the capital here, before
  // decode_character picks the character.
  if ((shift & kShift) && code >= 'a' && code <= 'z') code -= 'a' - 'A';
  auto event = decode_character(static_cast<wchar_t>(code));
  if (!event) return std::nullopt;
  event->shift |= shift;
  // Ctrl with a letter types its control character: for "97;6u" the key code is 'A' (65), and 65 &
  // 0x1F is 1. The key code itself stays the letter.
  if ((shift & kCtrl) && event->key_code >= 'A' && event->key_code <= 'Z') event->ascii = event->key_code & 0x1F;
  return event;
}

// The key of "CSI n ~".
std::optional<int> tilde_key(int n) {
  switch (n) {
    case 1: case 7: return kKeyHome;
    case 2: return kKeyInsert;
    case 3: return kKeyDelete;
    case 4: case 8: return kKeyEnd;
    case 5: return kKeyPageUp;
    case 6: return kKeyPageDown;
    // The numbers have gaps at 16 and 22, hence three runs: 15 is F5, 17 is F6 and 24 is F12.
    case 11: case 12: case 13: case 14: case 15: return kKeyF1 + n - 11;
    case 17: case 18: case 19: case 20: case 21: return kKeyF1 + 5 + n - 17;
    case 23: case 24: return kKeyF1 + 10 + n - 23;
    default: return std::nullopt;
  }
}

// The key of a final letter: cursor keys, Home and End, F1 to F4.
std::optional<int> letter_key(wchar_t final) {
  switch (final) {
    case L'A': return kKeyUp;
    case L'B': return kKeyDown;
    case L'C': return kKeyRight;
    case L'D': return kKeyLeft;
    case L'H': return kKeyHome;
    case L'F': return kKeyEnd;
    case L'P': case L'Q': case L'R': case L'S': return kKeyF1 + (final - L'P');
    default: return std::nullopt;
  }
}

// The numeric parameters of a control sequence body ("27;2;13"); sub-parameters
// after ':' are passed over. Empty when the body holds anything else.
std::optional<std::vector<int>> parameters(std::wstring_view body) {
  // Starting with one zero makes an empty body, as in "[A", a single parameter 0, and gives
  // values.back() something to add digits to. An empty field, as in "1;", is likewise 0.
  std::vector<int> values{0};
  bool in_sub = false;
  for (wchar_t c : body) {
    if (c == L';') {
      values.push_back(0);
      in_sub = false;
    } else if (c == L':') {
      in_sub = true;
    } else if (c >= L'0' && c <= L'9') {
      if (!in_sub) values.back() = values.back() * 10 + (c - L'0');
    } else {
      return std::nullopt;
    }
  }
  return values;
}

// `body` is what stands between "[" and the final character. A parameter left out reads as 0,
// which modifier_bits takes as no modifiers.
std::optional<Event> decode_csi(std::wstring_view body, wchar_t final) {
  const auto p = parameters(body);
  if (!p) return std::nullopt;
  const auto param = [&](std::size_t i) { return i < p->size() ? (*p)[i] : 0; };
  if (final == L'u') return key_with_modifiers(param(0), modifier_bits(param(1)));
  // This final character means Shift+Tab by itself, so Shift is set even without a parameter.
  if (final == L'Z') return plain_key(kKeyTab, kShift | modifier_bits(param(1)));
  if (final == L'~') {
    // Here the modifier comes before the key: "27;2;13~" is Shift with code 13. The "u" form above
    // has them the other way round.
    if (param(0) == 27) return key_with_modifiers(param(2), modifier_bits(param(1)));
    if (auto key = tilde_key(param(0))) return plain_key(*key, modifier_bits(param(1)));
    return std::nullopt;
  }
  if (auto key = letter_key(final)) return plain_key(*key, modifier_bits(param(1)));
  return std::nullopt;
}

}  // namespace

std::optional<Event> decode_function_key(int key) {
  static const std::pair<int, Event> kKeys[] = {
      {KEY_UP, plain_key(kKeyUp)},           {KEY_DOWN, plain_key(kKeyDown)},
      {KEY_LEFT, plain_key(kKeyLeft)},       {KEY_RIGHT, plain_key(kKeyRight)},
      {KEY_HOME, plain_key(kKeyHome)},       {KEY_END, plain_key(kKeyEnd)},
      {KEY_PPAGE, plain_key(kKeyPageUp)},    {KEY_NPAGE, plain_key(kKeyPageDown)},
      {KEY_DC, plain_key(kKeyDelete)},       {KEY_IC, plain_key(kKeyInsert)},
      {KEY_BACKSPACE, plain_key(kKeyBack)},  {KEY_ENTER, plain_key(kKeyReturn)},
      {KEY_BTAB, plain_key(kKeyTab, kShift)},
      {KEY_SR, plain_key(kKeyUp, kShift)},   {KEY_SF, plain_key(kKeyDown, kShift)},
      {KEY_SLEFT, plain_key(kKeyLeft, kShift)}, {KEY_SRIGHT, plain_key(kKeyRight, kShift)},
      {KEY_SHOME, plain_key(kKeyHome, kShift)}, {KEY_SEND, plain_key(kKeyEnd, kShift)},
      {KEY_SPREVIOUS, plain_key(kKeyPageUp, kShift)}, {KEY_SNEXT, plain_key(kKeyPageDown, kShift)},
      {KEY_SDC, plain_key(kKeyDelete, kShift)}, {KEY_SIC, plain_key(kKeyInsert, kShift)},
      // The keypad's corners.
      {KEY_A1, plain_key(kKeyHome)},         {KEY_A3, plain_key(kKeyPageUp)},
      {KEY_C1, plain_key(kKeyEnd)},          {KEY_C3, plain_key(kKeyPageDown)},
  };
  // ncurses numbers the function keys with modifiers on from F13 in groups of
  // twelve, by xterm modifier: Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift (F61 to
  // F63 only). Alt+F4 comes as F52.
  static constexpr int kGroupModifiers[] = {1, 2, 5, 6, 3, 4};
  // The upper bound also keeps the group index within the table: F63 gives 62 / 12 = 5, the last
  // entry.
  if (key >= KEY_F(1) && key <= KEY_F(63)) {
    // For F28, n is 27: 27 % 12 = 3 makes it F4, and 27 / 12 = 2 picks modifier 5, Ctrl.
    const int n = key - KEY_F(1);
    return plain_key(kKeyF1 + n % 12, modifier_bits(kGroupModifiers[n / 12]));
  }
  for (const auto& [code, event] : kKeys) {
    if (code == key) return event;
  }
  return std::nullopt;
}

std::optional<Event> decode_key_name(std::string_view name) {
  static const std::pair<std::string_view, int> kStems[] = {
      {"kUP", kKeyUp},     {"kDN", kKeyDown},   {"kLFT", kKeyLeft},    {"kRIT", kKeyRight},
      {"kHOM", kKeyHome},  {"kEND", kKeyEnd},   {"kPRV", kKeyPageUp},  {"kNXT", kKeyPageDown},
      {"kDC", kKeyDelete}, {"kIC", kKeyInsert},
  };
  for (const auto& [stem, key] : kStems) {
    // No stem is the beginning of another, so at most one matches; a name with anything but one
    // digit from 2 to 8 after it runs through the loop and gives nothing.
    if (!name.starts_with(stem)) continue;
    const std::string_view digit = name.substr(stem.size());
    if (digit.empty()) return plain_key(key, kShift);
    if (digit.size() == 1 && digit[0] >= '2' && digit[0] <= '8') return plain_key(key, modifier_bits(digit[0] - '0'));
  }
  return std::nullopt;
}

std::optional<Event> decode_character(wchar_t ch) {
  // These must be picked out before the Ctrl letters below, since 8, 9, 10 and 13 would otherwise
  // become Ctrl+H, I, J and M.
  switch (ch) {
    case L'\r': case L'\n': return Event::character(kKeyReturn);
    case L'\t': return Event::character(kKeyTab);
    case 27: return Event::character(kKeyEscape);
    case 8: case 127: return Event::character(kKeyBack);
    default: break;
  }
  // Control characters count from Ctrl+A = 1, so 3 is Ctrl+C: key code 'C', ascii 3.
  if (ch >= 1 && ch <= 26) return Event::key('A' + ch - 1, ch, kCtrl);
  if (ch < 32 || ch > 0x10FFFF) return std::nullopt;
  const std::string cp850 = dos::from_utf8(utf8(static_cast<char32_t>(ch)));
  // A "?" that was not typed as one is taken to mean that code page 850 lacks the character.
  if (cp850.size() != 1 || (cp850 == "?" && ch != L'?')) return std::nullopt;
  const auto byte = static_cast<unsigned char>(cp850[0]);
  // A plain character carries no modifiers, so Shift is inferred from a capital letter; other
  // shifted characters report none.
  return Event::character(byte, byte >= 'A' && byte <= 'Z' ? kShift : 0);
}

// pending_ is empty between characters. Otherwise it holds a valid first byte and fewer than
// expected_ bytes in all, so take() sees two to four bytes.
std::optional<wchar_t> Utf8Input::add(unsigned char byte) {
  if (!pending_.empty()) {
    if ((byte & 0xC0) == 0x80) {
      pending_ += static_cast<char>(byte);
      return pending_.size() < expected_ ? std::nullopt : take();
    }
    pending_.clear();  // cut short; the byte starts afresh
  }
  if (byte < 0x80) return static_cast<wchar_t>(byte);
  // The first byte tells the length. C0 and C1 could only start overlong forms and F5 and above
  // would pass U+10FFFF, so they get 0 and are dropped, as is a stray continuation byte.
  expected_ = byte >= 0xC2 && byte <= 0xDF ? 2 : byte >= 0xE0 && byte <= 0xEF ? 3 : byte >= 0xF0 && byte <= 0xF4 ? 4 : 0;
  if (expected_ != 0) pending_ = static_cast<char>(byte);
  return std::nullopt;
}

std::optional<wchar_t> Utf8Input::take() {
  // pending_ is emptied before the checks, so a refused character leaves nothing behind for the
  // next byte.
  const std::string bytes = std::exchange(pending_, {});
  // The mask strips the length marker from the first byte: 0x1F for two bytes, 0x0F for three,
  // 0x07 for four. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
  char32_t c = static_cast<unsigned char>(bytes[0]) & (0x7Fu >> bytes.size());
  for (std::size_t i = 1; i < bytes.size(); ++i) c = c << 6 | (static_cast<unsigned char>(bytes[i]) & 0x3Fu);
  // The least value that needs each length, indexed by the number of bytes. E0 80 AF decodes to
  // 0x2F, below 0x800, and is refused as overlong.
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[bytes.size()] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return std::nullopt;
  return static_cast<wchar_t>(c);
}

bool escape_complete(std::wstring_view rest) {
  if (rest.empty()) return false;
  if (rest[0] != L'[' && rest[0] != L'O') return true;
  // The "[" must not be tested as a final character: it lies in the range 0x40 to 0x7E itself and
  // would end every control sequence at once.
  if (rest.size() < 2) return false;
  if (rest[0] == L'O') return true;
  const wchar_t last = rest.back();
  return last >= 0x40 && last <= 0x7E;
}

std::optional<Event> decode_escape(std::wstring_view rest) {
  if (rest.empty()) return Event::character(kKeyEscape);
  // A lone "[" or "O" also lands here, when nothing more followed it, and is then Alt with that
  // key.
  if (rest.size() == 1) {
    auto event = decode_character(rest[0]);
    if (event) event->shift |= kAlt;
    return event;
  }
  if (rest[0] == L'O' && rest.size() == 2) {
    if (auto key = letter_key(rest[1])) return plain_key(*key);
    return std::nullopt;
  }
  // At least two characters are left here, so the length cannot wrap below zero: "[1;5D" splits
  // into the body "1;5" and the final 'D'.
  if (rest[0] == L'[') return decode_csi(rest.substr(1, rest.size() - 2), rest.back());
  return std::nullopt;
}

}  // namespace forms
