#include "forms/echo_off.h"

#include <unistd.h>

namespace forms {
namespace {

// What a signal handler needs to turn the echo back on: set before the
// handlers are installed, read only by them.
int g_fd = -1;
termios g_saved{};
const struct sigaction* g_before = nullptr;  // the dispositions before, as kEndingSignals

}  // namespace

EchoOff::EchoOff(int fd) : ok_(fd >= 0 && tcgetattr(fd, &g_saved) == 0) {
  if (!ok_) return;
  g_fd = fd;
  g_before = before_.data();
  struct sigaction action {};
  action.sa_handler = restore_then_resignal;
  action.sa_flags = SA_RESTART;  // a read under way goes on where the signal does not end the program
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    sigaction(kEndingSignals[i], nullptr, &before_[i]);
    // An ignored signal (SIGHUP under nohup, SIGINT in a background job) stays ignored.
    if (before_[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &action, nullptr);
  }
  termios quiet = g_saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  tcsetattr(fd, TCSAFLUSH, &quiet);
}

EchoOff::~EchoOff() {
  if (!ok_) return;
  tcsetattr(g_fd, TCSAFLUSH, &g_saved);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
    if (before_[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &before_[i], nullptr);
  g_fd = -1;
}

// Async-signal-safe: tcsetattr, sigaction and raise only. The signal, blocked
// while this runs, reaches the earlier disposition once it returns.
void EchoOff::restore_then_resignal(int sig) {
  tcsetattr(g_fd, TCSANOW, &g_saved);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
    if (kEndingSignals[i] == sig) sigaction(sig, &g_before[i], nullptr);
  raise(sig);
}

}  // namespace forms
