// A child program for the command interpreter's tests. It writes its arguments,
// each followed by a NUL byte, to ARGS.OUT in its working directory; "exit N"
// then ends it with status N and "kill" ends it by SIGTERM.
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
  return 0;
}
