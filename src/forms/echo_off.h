// Turns a terminal's echo off for as long as it lives, so that what the user
// types (a password) is not shown; a descriptor that is no terminal is left
// alone. A signal that ends the program meanwhile (Ctrl-C, a kill, a closed
// terminal) turns the echo back on first, then takes the course it had before:
// the shell is never left with a terminal that shows nothing typed. One EchoOff
// lives at a time.
#pragma once

#include <signal.h>
#include <termios.h>

#include <array>

namespace forms {

class EchoOff {
 public:
  explicit EchoOff(int fd);
  ~EchoOff();
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

  // Whether the echo was turned off.
  bool quiet() const { return ok_; }

 private:
  static constexpr std::array<int, 4> kEndingSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

  static void restore_then_resignal(int sig);

  bool ok_;
  std::array<struct sigaction, kEndingSignals.size()> before_{};
};

}  // namespace forms
