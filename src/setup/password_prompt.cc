#include "setup/password_prompt.h"

#include <unistd.h>

#include <iostream>

#include "dos/cp850.h"
#include "forms/echo_off.h"

namespace setup {
namespace {

// A line with a character that code page 850 cannot hold gives nothing: it
// would be stored as "?", which other passwords then match.
std::optional<std::string> read_line(std::istream& in) {
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return dos::exact_from_utf8(line);
}

std::optional<std::string> ask(Context& ctx, const char* prompt) {
  ctx.err << prompt << std::flush;
  const forms::EchoOff quiet(STDIN_FILENO);
  std::optional<std::string> answer = read_line(ctx.in);
  ctx.err << '\n';
  return answer;
}

}  // namespace

std::optional<std::string> ask_password(Context& ctx) {
  if (!ctx.terminal) return read_line(ctx.in);
  std::optional<std::string> first = ask(ctx, "New password: ");
  if (!first) return std::nullopt;
  std::optional<std::string> second = ask(ctx, "Type it again: ");
  if (!second || *second != *first) return std::nullopt;
  return first;
}

}  // namespace setup
