/*
 * Converts texts between UTF-8 and code pages 850 and 437 through iconv, maps letter case and
 * writes awkward bytes as \xNN. In the conversions, pure ASCII input is returned as it is and
 * never reaches iconv; other text goes through a Converter kept per thread, because a descriptor
 * carries state between calls. An exact conversion is proved by converting back and comparing, and
 * the argument reader builds on that. Case mapping uses one pair of tables built on first use, so
 * the locale plays no part.
 */
#include "dos/cp850.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace dos {
namespace {

// The small/capital letter pairs of code page 850 beyond ASCII.
constexpr std::array<std::pair<unsigned char, unsigned char>, 30> kLetterPairs = {{
    {0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0xB6}, {0x84, 0x8E}, {0x85, 0xB7},
    {0x86, 0x8F}, {0x88, 0xD2}, {0x89, 0xD3}, {0x8A, 0xD4}, {0x8B, 0xD8}, {0x8C, 0xD7},
    {0x8D, 0xDE}, {0x91, 0x92}, {0x93, 0xE2}, {0x94, 0x99}, {0x95, 0xE3}, {0x96, 0xEA},
    {0x97, 0xEB}, {0x9B, 0x9D}, {0xA0, 0xB5}, {0xA1, 0xD6}, {0xA2, 0xE0}, {0xA3, 0xE9},
    {0xA4, 0xA5}, {0xC6, 0xC7}, {0xD0, 0xD1}, {0xE4, 0xE5}, {0xE7, 0xE8}, {0xEC, 0xED}}};

struct CaseTables {
  std::array<char, 256> upper, lower;
  // Both tables start as the identity, so a byte without a pair maps to itself; the letters are
  // then laid over it. The pair {0x82, 0x90} makes upper[0x82] 0x90 and lower[0x90] 0x82.
  CaseTables() {
    for (int c = 0; c < 256; ++c) upper[c] = lower[c] = static_cast<char>(c);
    for (int c = 'a'; c <= 'z'; ++c) {
      upper[c] = static_cast<char>(c - 'a' + 'A');
      lower[c - 'a' + 'A'] = static_cast<char>(c);
    }
    for (auto [small, capital] : kLetterPairs) {
      upper[small] = static_cast<char>(capital);
      lower[capital] = static_cast<char>(small);
    }
  }
};

const CaseTables& case_tables() {
  static const CaseTables tables;
  return tables;
}

bool is_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The length of the UTF-8 sequence at the start of `s` when it is well formed,
// else 0.
std::size_t utf8_length(std::string_view s) {
  // Reads s[0] unchecked, so `s` must not be empty; convert() calls this only while input is left.
  const auto lead = static_cast<unsigned char>(s[0]);
  // Leads 0x80 to 0xC1 are continuation bytes or overlong starts, and those from 0xF5 up lie past
  // the last Unicode character; both give 0. 0xE6 gives 3.
  std::size_t n = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
  if (n == 0 || n > s.size()) return 0;
  for (std::size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0;
  return n;
}

std::string escaped(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += {'\\', 'x', kHex[b >> 4], kHex[b & 0xF]};
  }
  return out;
}

// One iconv conversion descriptor per direction, opened on first use.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    // Throwing here keeps the destructor from running, so iconv_close never sees the failed
    // descriptor.
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts `in`; an input sequence that cannot be converted is skipped as one
  // character when it is well-formed UTF-8, else as one byte, and becomes '?'
  // or, with `escape`, its bytes as \xNN.
  std::string convert(std::string_view in, bool from_utf8, bool escape = false) {
    // Puts the descriptor back in its initial state, so nothing left from an earlier text affects
    // this one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    char buffer[256];
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    while (left > 0) {
      char* dst = buffer;
      std::size_t room = sizeof buffer;
      const std::size_t r = iconv(cd_, &src, &left, &dst, &room);
      // What was converted ahead of a bad sequence is already in the buffer, so it is appended
      // before the result is examined.
      out.append(buffer, dst);
      // E2BIG means only that the 256-byte buffer is full; iconv has advanced src and left, so the
      // next round goes on from there.
      if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
      // In "a\xE6\x97\xA5z" the stop comes at \xE6 with n = 3, so one '?' stands for the three
      // bytes and z follows. A cut-off \xC3 at the end gives 0 and is skipped as one byte.
      const std::size_t n = from_utf8 ? utf8_length({src, left}) : 1;
      const std::size_t skip = n == 0 ? 1 : n;
      out += escape ? escaped({src, skip}) : "?";
      src += skip;
      left -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

Converter& utf8_to_cp850() {
  thread_local Converter converter("CP850", "UTF-8");
  return converter;
}

}  // namespace

std::string to_utf8(std::string_view cp850) {
  if (is_ascii(cp850)) return std::string(cp850);
  thread_local Converter converter("UTF-8", "CP850");
  return converter.convert(cp850, false);
}

std::string cp437_to_utf8(std::string_view cp437) {
  if (is_ascii(cp437)) return std::string(cp437);
  thread_local Converter converter("UTF-8", "CP437");
  return converter.convert(cp437, false);
}

std::string from_utf8(std::string_view utf8) {
  if (is_ascii(utf8)) return std::string(utf8);
  return utf8_to_cp850().convert(utf8, true);
}

std::optional<std::string> exact_from_utf8(std::string_view utf8) {
  if (is_ascii(utf8)) return std::string(utf8);
  std::string cp850 = from_utf8(utf8);
  // A replaced character cannot survive the way back: the euro sign becomes "?", which returns as
  // one byte instead of three. A real '?' returns unchanged and passes.
  if (to_utf8(cp850) != utf8) return std::nullopt;
  return cp850;
}

Arguments exact_arguments(int argc, const char* const* argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    std::optional<std::string> text = exact_from_utf8(argv[i]);
    if (!text) {
      args.unconvertible = i;
      return args;
    }
    args.texts.push_back(std::move(*text));
  }
  return args;
}

std::string unconvertible_argument_text(int position) {
  return "argument " + std::to_string(position) +
         " holds a character that DOS texts (code page 850) cannot hold; nothing was done";
}

std::string printable(std::string_view text, std::string_view kept) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // As a signed char, a byte from 0x80 up would be negative and be taken for a control
    // character.
    if ((byte >= 0x20 && byte != 0x7f) || kept.find(c) != std::string_view::npos) {
      shown += c;
      continue;
    }
    shown += "\\x";
    shown += kHex[byte >> 4];
    shown += kHex[byte & 0xf];
  }
  return shown;
}

std::string escaped_from_utf8(std::string_view utf8) {
  if (is_ascii(utf8)) return std::string(utf8);
  return utf8_to_cp850().convert(utf8, true, true);
}

// The cast keeps the index within 0 to 255 where char is signed.
char upper(char c) { return case_tables().upper[static_cast<unsigned char>(c)]; }

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper(c);
  return out;
}

char lower(char c) { return case_tables().lower[static_cast<unsigned char>(c)]; }

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

}  // namespace dos
