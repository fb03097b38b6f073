#include "dos/signal_hold.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "dos/late_close.h"
#include "dos/process.h"
#include "testing/child.h"
#include "testing/temp_drive.h"
#include "testing/thrown_code.h"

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
  testkit::Child child = testkit::Child::fork([] {
    SignalHold hold;
    execl("/bin/sh", "sh", "-c", "kill -TERM $$; exit 7", static_cast<char*>(nullptr));
    return 99;
  });
  const testkit::Outcome end = child.wait();
  ASSERT_EQ(end.signal, 0) << "the child was killed";
  EXPECT_EQ(end.status, 7);
}

// Programs the command interpreter starts during a hold have the signals
// blocked, and the normal mask otherwise.
TEST(SignalHold, StartedProgramsHaveTheSignalsBlockedOnlyDuringAHold) {
  testkit::TempDrive dir;
  const Command blocked_signals{executable_dir() / "TestChild", {"blocked"}, dir.root()};
  HostCommandRunner runner;
  EXPECT_EQ(runner.run(blocked_signals), 0);
  {
    SignalHold hold;
    EXPECT_EQ(runner.run(blocked_signals), 1 + 2 + 4);
  }
  EXPECT_EQ(runner.run(blocked_signals), 0);
}

bool pending(int sig) {
  sigset_t set;
  sigpending(&set);
  return sigismember(&set, sig) == 1;
}

// Ends a death-test child: status 0, or 1 with what went wrong on standard error.
[[noreturn]] void end_child(const char* failure) {
  if (failure) std::fputs(failure, stderr);
  std::exit(failure ? 1 : 0);
}

// Cases that run in a child process of their own, started afresh, where a signal
// that got through ends the child and nothing has arrived yet.
class SignalHoldAlone : public ::testing::Test {
 protected:
  SignalHoldAlone() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(SignalHoldAlone, TheProcessRemembersThatAHoldTookASignal) {
  EXPECT_EXIT(
      {
        if (SignalHold::arrived()) end_child("arrived before any signal");
        { SignalHold hold; }
        if (SignalHold::arrived()) end_child("arrived without a signal");
        {
          SignalHold hold;
          raise(SIGHUP);
        }
        end_child(SignalHold::arrived() ? nullptr : "arrival not remembered");
      },
      ::testing::ExitedWithCode(0), "^$");
}

TEST_F(SignalHoldAlone, ASignalTheProgramBlockedItselfStaysPending) {
  EXPECT_EXIT(
      {
        sigset_t hup;
        sigemptyset(&hup);
        sigaddset(&hup, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &hup, nullptr);
        {
          SignalHold hold;
          raise(SIGHUP);
          raise(SIGTERM);
        }
        if (pending(SIGTERM) || blocked(SIGTERM)) end_child("SIGTERM not taken at the end");
        end_child(pending(SIGHUP) && blocked(SIGHUP) ? nullptr : "SIGHUP taken or let through");
      },
      ::testing::ExitedWithCode(0), "^$");
}

// A signal sent to the process goes to a thread that does not block it: the
// late closer's threads must not be among them.
TEST_F(SignalHoldAlone, ASignalToTheProcessIsNotTakenByABackgroundThread) {
  EXPECT_EXIT(
      {
        close_later(::open("/dev/null", O_RDONLY | O_CLOEXEC));  // starts the late closer's threads
        {
          SignalHold hold;
          ::kill(::getpid(), SIGTERM);
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        end_child(SignalHold::arrived() ? nullptr : "arrival not remembered");
      },
      ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace dos
