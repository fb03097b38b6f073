/*
 * Turns a password into its stored form and decodes single stored characters. Scrambling searches
 * for a shift under which the shift character and all password characters can be stored, then
 * writes them with it. It checks neither length nor typed form, so a caller runs typed_form and
 * password_problem first.
 */
#include "common/password_form.h"

#include <algorithm>

namespace common {
namespace {

constexpr std::size_t kMinLength = 2;
constexpr std::size_t kMaxLength = 144;  // the starter reads 145 characters, the shift included

bool storable(int code) { return code >= 33 && code <= 255 && code != 127; }

bool shift_fits(std::string_view password, PasswordKey key, int k) {
  if (!storable(key.base + k)) return false;
  return std::all_of(password.begin(), password.end(), [&](char c) {
    return storable(static_cast<unsigned char>(c) + k + key.bias);
  });
}

}  // namespace

std::optional<int> parse_password_constant(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const auto last = text.find_last_not_of(' ');
  text = text.substr(first, last - first + 1);
  // At most three digits reach std::stoi, so it can neither overflow nor meet text it would throw
  // on.
  if (text.size() > 3 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const int value = std::stoi(std::string(text));
  if (value > 255) return std::nullopt;
  return value;
}

std::optional<char> unscramble_char(char stored, int k, int bias) {
  const int code = static_cast<unsigned char>(stored) - k - bias;
  if (code < 0 || code > 255) return std::nullopt;
  return static_cast<char>(code);
}

std::string typed_form(std::string_view password) {
  std::string typed(password);
  for (char& c : typed)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return typed;
}

std::optional<std::string> password_problem(std::string_view password) {
  if (password.size() < kMinLength) return "a password has at least 2 characters";
  if (password.size() > kMaxLength) return "a password has at most 144 characters";
  for (char c : password) {
    // Without the unsigned cast, a code above 127 could turn negative where char is signed.
    const int code = static_cast<unsigned char>(c);
    if (code < 33 || code > 122)
      return "a password holds only the characters from ! to z (no blanks)";
  }
  return std::nullopt;
}

std::optional<std::string> scramble(std::string_view password, PasswordKey key) {
  // Shifts nearest 0 first, so that the shift character is the base itself where it can be.
  for (int step = 0; step <= 511; ++step) {
    // Steps 0, 1, 2, 3, 4 give the shifts 0, 1, -1, 2, -2, so of two equally near shifts the
    // positive one wins. The last steps reach -255 and 256, which covers any shift that keeps base
    // + k storable for a base from 0 to 255.
    const int k = step % 2 ? (step + 1) / 2 : -(step / 2);
    if (!shift_fits(password, key, k)) continue;
    std::string stored(1, static_cast<char>(key.base + k));
    for (char c : password) stored += static_cast<char>(static_cast<unsigned char>(c) + k + key.bias);
    return stored;
  }
  return std::nullopt;
}

}  // namespace common
