// Turns a terminal's echo off for as long as it lives, so that what the user
// types (a password) is not shown; a descriptor that is no terminal is left
// alone.
#pragma once

#include <termios.h>

namespace forms {

class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd), ok_(fd >= 0 && tcgetattr(fd, &saved_) == 0) {
    if (!ok_) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fd_, TCSAFLUSH, &quiet);
  }
  ~EchoOff() {
    if (ok_) tcsetattr(fd_, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

  // Whether the echo was turned off.
  bool quiet() const { return ok_; }

 private:
  int fd_;
  termios saved_{};
  bool ok_;
};

}  // namespace forms
