#include "dos/signal_hold.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace dos {
namespace {

// Whether the calling thread has `sig` blocked now.
bool blocked(int sig) {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, sig) == 1;
}

TEST(SignalHold, TakesWhatArrivesInsteadOfDying) {
  for (int sig : {SIGINT, SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig);
    SignalHold hold;
    EXPECT_FALSE(hold.take_arrived());
    raise(sig);  // would end the test program if it were delivered
    EXPECT_TRUE(hold.take_arrived());
    EXPECT_FALSE(hold.take_arrived()) << "taken once";
  }
  EXPECT_FALSE(blocked(SIGTERM)) << "the mask is given back";
}

TEST(SignalHold, NestedHoldsKeepTheSignalsHeldUntilTheOutermostEnds) {
  {
    SignalHold outer;
    {
      SignalHold inner;
      raise(SIGTERM);
    }
    EXPECT_TRUE(blocked(SIGTERM));
    EXPECT_TRUE(outer.take_arrived()) << "the inner end left the signal to the outer hold";
  }
  EXPECT_FALSE(blocked(SIGINT));
}

TEST(SignalHold, TheEndTakesWhatWasNotAskedFor) {
  {
    SignalHold hold;
    raise(SIGINT);
  }
  SUCCEED() << "the test program is still running";
  EXPECT_FALSE(blocked(SIGINT));
}

// A child started while a hold lives survives a SIGTERM sent to it.
TEST(SignalHold, ChildrenInheritTheHold) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    SignalHold hold;
    execl("/bin/sh", "sh", "-c", "kill -TERM $$; exit 7", static_cast<char*>(nullptr));
    _exit(99);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the child was killed";
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

}  // namespace
}  // namespace dos
