/*
 * Blocks the termination signals that are still open and collects them by polling, so no signal
 * handler is needed.
 */
#include "dos/signal_hold.h"

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <initializer_list>

namespace dos {
namespace {

std::atomic<bool> g_arrived{false};

// The held signals that `mask` does not block yet.
sigset_t unblocked_held(const sigset_t& mask) {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGHUP, SIGTERM})
    if (sigismember(&mask, sig) != 1) sigaddset(&set, sig);
  return set;
}

}  // namespace

SignalHold::SignalHold() {
  pthread_sigmask(SIG_SETMASK, nullptr, &previous_);
  taken_ = unblocked_held(previous_);
  outermost_ = !sigisemptyset(&taken_);
  if (outermost_) pthread_sigmask(SIG_BLOCK, &taken_, nullptr);
}

SignalHold::~SignalHold() {
  if (!outermost_) return;
  // Must come before the mask is restored: a signal still pending would be delivered then.
  take_arrived();
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

bool SignalHold::take_arrived() {
  // A zero timeout makes sigtimedwait poll. A nested hold waits on an empty set, so it leaves
  // signals to the outer one.
  const timespec now{0, 0};
  bool arrived = false;
  while (sigtimedwait(&taken_, nullptr, &now) > 0) arrived = true;
  if (arrived) g_arrived = true;
  return arrived;
}

bool SignalHold::arrived() { return g_arrived; }

}  // namespace dos
