// Command runners for the in-process runs of the programs, which start no real
// child: one that records the command lines it is given, and one for the tests
// whose programs must start none.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dos/process.h"

namespace testkit {

// Records each command as its program's file name and arguments joined by blanks
// ("PKZIP.EXE C:\SWD\SWD3\SWD3.ZIP C:\SWD\SWD3\*.*"), runs `act` if set and
// returns `status`.
class RecordingRunner : public dos::CommandRunner {
 public:
  int run(const dos::Command& command) override;

  std::vector<std::string> lines;
  std::function<void(const dos::Command&)> act;
  int status = 0;
};

// Every command it is given fails the test (and returns 0).
class RefusingRunner : public dos::CommandRunner {
 public:
  int run(const dos::Command& command) override;
};

}  // namespace testkit
