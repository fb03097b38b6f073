// Holds the termination signals SIGINT, SIGHUP and SIGTERM back while it lives,
// so that a step which must not be cut off (a save, a restore) ends first: a
// Ctrl-C, a closed terminal or a kill without -9 then waits for the step instead
// of leaving it half done. Programs started meanwhile inherit the held signals,
// so an archiver in the terminal's process group is not cut off either.
//
// The signals that arrive while the hold lives are taken, never delivered:
// take_arrived() tells whether one came, and the end of the hold takes the rest
// before it lets signals through again; arrived() remembers for the whole
// process that a hold took one. Holds nest; only the outermost one changes the
// signal mask, and a signal the program blocked itself before stays pending.
// Only the thread that made the hold is covered; the program's own background
// threads never take these signals.
#pragma once

#include <signal.h>

namespace dos {

class SignalHold {
 public:
  SignalHold();
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

  // Takes the held signals that arrived so far; true when at least one did.
  bool take_arrived();

  // Whether any hold in this process took a signal.
  static bool arrived();

 private:
  sigset_t previous_;
  sigset_t taken_;  // the signals this hold blocked
  bool outermost_;
};

}  // namespace dos
