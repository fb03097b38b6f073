#include "forms/echo_off.h"

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace forms {
namespace {

bool echoes(int fd) {
  termios modes{};
  return tcgetattr(fd, &modes) == 0 && (modes.c_lflag & ECHO) != 0;
}

// A program ended by a signal while the echo is off gives the terminal back
// echoing, and still ends by that signal; an EchoOff that ends as usual turns
// the echo back on too.
TEST(EchoOff, TheEchoComesBackAlsoWhenASignalEndsTheProgram) {
  int leader = -1, terminal = -1;
  ASSERT_EQ(openpty(&leader, &terminal, nullptr, nullptr, nullptr), 0);
  {
    const EchoOff quiet(terminal);
    EXPECT_TRUE(quiet.quiet());
    EXPECT_FALSE(echoes(terminal));
  }
  EXPECT_TRUE(echoes(terminal));
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const EchoOff quiet(terminal);
      if (echoes(terminal)) _exit(2);
      raise(sig);
      _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_TRUE(echoes(terminal));
  }
  // An ignored signal (SIGHUP under nohup) stays ignored: the echo stays off.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGHUP, SIG_IGN);
    const EchoOff quiet(terminal);
    raise(SIGHUP);
    _exit(echoes(terminal) ? 2 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  close(terminal);
  close(leader);
}

TEST(EchoOff, LeavesADescriptorThatIsNoTerminalAlone) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const EchoOff quiet(pipe_ends[0]);
  EXPECT_FALSE(quiet.quiet());
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

}  // namespace
}  // namespace forms
