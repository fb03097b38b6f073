/*
 * Stands in for starting a process: one runner notes the command, the other reports a test
 * failure.
 */
#include "testing/recording_runner.h"

#include <gtest/gtest.h>

namespace testkit {

int RecordingRunner::run(const dos::Command& command) {
  std::string line = command.program.filename().string();
  for (const std::string& arg : command.args) line += " " + arg;
  lines.push_back(line);
  // Runs after the recording, so `act` already finds its own command in `lines`.
  if (act) act(command);
  return status;
}

int RefusingRunner::run(const dos::Command& command) {
  ADD_FAILURE() << "a command was run: " << command.program;
  return 0;
}

}  // namespace testkit
