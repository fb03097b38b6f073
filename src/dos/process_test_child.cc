// A child program for the command interpreter's tests. It writes its arguments,
// each followed by a NUL byte, to ARGS.OUT in its working directory; "exit N"
// then ends it with status N, "kill" ends it by SIGTERM and "blocked" ends it with
// the sum of 1, 2 and 4 for SIGINT, SIGHUP and SIGTERM blocked in it.
#include <signal.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  {
    std::ofstream out("ARGS.OUT", std::ios::binary);
    for (int i = 1; i < argc; ++i) out << argv[i] << '\0';
  }
  if (argc == 3 && std::string(argv[1]) == "exit") return std::atoi(argv[2]);
  if (argc == 2 && std::string(argv[1]) == "kill") std::raise(SIGTERM);
  if (argc == 2 && std::string(argv[1]) == "blocked") {
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    return (sigismember(&mask, SIGINT) ? 1 : 0) + (sigismember(&mask, SIGHUP) ? 2 : 0) +
           (sigismember(&mask, SIGTERM) ? 4 : 0);
  }
  return 0;
}
