/*
 * Checks, encodes and decodes passwords under a base and bias. scramble tries shifts until
 * shift_fits accepts one, and unscramble gets that shift back from the first stored character, so
 * both need the same key. scramble does not apply typed_form or password_problem; a caller does
 * that first.
 */
#include "setup/password_form.h"

#include <algorithm>

namespace setup {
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

std::string typed_form(std::string_view password) {
  std::string typed(password);
  for (char& c : typed)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return typed;
}

std::optional<int> key_part(const std::optional<std::string>& value, int default_value) {
  if (!value) return default_value;
  // At most three digits reach stoi, so it cannot overflow; 256 to 999 are turned down afterwards.
  if (value->empty() || value->size() > 3) return std::nullopt;
  if (!std::all_of(value->begin(), value->end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const int number = std::stoi(*value);
  if (number > 255) return std::nullopt;
  return number;
}

std::optional<std::string> password_problem(std::string_view password) {
  if (password.size() < kMinLength) return "a password has at least 2 characters";
  if (password.size() > kMaxLength) return "a password has at most 144 characters";
  for (char c : password) {
    // Without the unsigned cast, a byte above 127 could count as negative.
    const int code = static_cast<unsigned char>(c);
    if (code < 33 || code > 122)
      return "a password holds only the characters from ! to z (no blanks)";
  }
  return std::nullopt;
}

std::optional<std::string> scramble(std::string_view password, PasswordKey key) {
  // Shifts nearest 0 first, so that the shift character is the base itself where it can be.
  for (int step = 0; step <= 511; ++step) {
    // Steps 0, 1, 2, 3, 4 give shifts 0, 1, -1, 2, -2, and so on to 256. With base and bias 0,
    // shift 0 fails because the shift character would have code 0.
    const int k = step % 2 ? (step + 1) / 2 : -(step / 2);
    if (!shift_fits(password, key, k)) continue;
    std::string stored(1, static_cast<char>(key.base + k));
    for (char c : password) stored += static_cast<char>(static_cast<unsigned char>(c) + k + key.bias);
    return stored;
  }
  return std::nullopt;
}

std::optional<std::string> unscramble(std::string_view stored, PasswordKey key) {
  if (stored.empty()) return std::nullopt;
  // Undoes scramble: with base 48 and bias 10, "0" gives shift 0 and N (78) becomes D (68). A lone
  // shift character yields an empty password, not a failure.
  const int k = static_cast<unsigned char>(stored[0]) - key.base;
  std::string password;
  for (char c : stored.substr(1)) {
    const int code = static_cast<unsigned char>(c) - k - key.bias;
    if (code < 0 || code > 255) return std::nullopt;
    password += static_cast<char>(code);
  }
  return password;
}

}  // namespace setup
