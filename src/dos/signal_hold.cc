#include "dos/signal_hold.h"

#include <pthread.h>
#include <time.h>

#include <initializer_list>

namespace dos {
namespace {

sigset_t held_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGHUP, SIGTERM}) sigaddset(&set, sig);
  return set;
}

// Whether the held signals were blocked before this hold.
bool already_held(const sigset_t& mask) {
  return sigismember(&mask, SIGINT) == 1 && sigismember(&mask, SIGHUP) == 1 && sigismember(&mask, SIGTERM) == 1;
}

}  // namespace

SignalHold::SignalHold() {
  const sigset_t set = held_signals();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
  outermost_ = !already_held(previous_);
}

SignalHold::~SignalHold() {
  if (!outermost_) return;
  take_arrived();
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

bool SignalHold::take_arrived() {
  const sigset_t set = held_signals();
  const timespec now{0, 0};
  bool arrived = false;
  while (sigtimedwait(&set, nullptr, &now) > 0) arrived = true;
  return arrived;
}

}  // namespace dos
