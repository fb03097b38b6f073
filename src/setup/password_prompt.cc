#include "setup/password_prompt.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "dos/cp850.h"

namespace setup {
namespace {

// Turns the terminal's echo off for as long as it lives.
class EchoOff {
 public:
  EchoOff() : ok_(tcgetattr(STDIN_FILENO, &saved_) == 0) {
    if (!ok_) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  ~EchoOff() {
    if (ok_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  termios saved_{};
  bool ok_;
};

std::optional<std::string> read_line(std::istream& in) {
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return dos::from_utf8(line);
}

std::optional<std::string> ask(Context& ctx, const char* prompt) {
  ctx.err << prompt << std::flush;
  EchoOff quiet;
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
