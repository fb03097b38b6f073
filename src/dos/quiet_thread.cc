/*
 * Starts the thread between two changes of the caller's signal mask, because a new thread inherits
 * its creator's mask.
 */
#include "dos/quiet_thread.h"

#include <pthread.h>
#include <signal.h>

#include <utility>

namespace dos {

std::thread start_quiet_thread(std::function<void()> body) {
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  std::thread thread(std::move(body));
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return thread;
}

}  // namespace dos
