// The error dialog, the file-error report, the program end and the error traps
// that both programs share.
//
// A procedure with an error trap runs its body as numbered steps through a Trap:
// an error in a step goes to ktomod1_common_err with the step number as its line;
// Retry runs the step again, Ignore goes on with the next step, any other answer
// leaves the procedure (Abort ends the program inside the dialog). Steps that run
// with errors ignored use ignore_errors, which returns the error code instead.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/runtime.h"

namespace common {

// Thrown by ktomod1_end_program and caught by main(): the program ends with
// `status`, or hands over to `exec` once the terminal is restored (with status 1,
// after failures, it runs `exec` and then ends with status 1).
struct ProgramEnd {
  int status = 0;
  std::optional<std::filesystem::path> exec;
};

// The error code of the exception being handled: dos::Error's code, 7 for
// std::bad_alloc. Rethrows ProgramEnd and anything else unknown.
int current_error_code();

// The common error dialog: "Unknown Error" with Abort, Retry and Ignore. Returns
// 4 (Retry) or 5 (Ignore); ends the program (status 1) for Abort and for code 7.
// A report counts as a failure of the run.
int ktomod1_common_err(Runtime& rt, int code, std::int32_t line, std::string_view procedure);

// "Unable to access file: " + path, the error text, "Do you wish to continue?"
// under "File Error" with Yes and No. Returns on Yes; No ends the program (status
// 1); without a terminal the end of input answers No. The starter passes over
// code 53 without a message. A report counts as a failure of the run.
void ktomod1_file_error(Runtime& rt, int code, std::string_view path);

// Unloads the program's forms (each Unload runs once), clears the screen, flushes
// the drives when rt.flush_at_end is set, and ends the program by throwing
// ProgramEnd, with status 1 in place of 0 when the run had failures
// (rt.failures). Never returns.
[[noreturn]] void ktomod1_end_program(Runtime& rt, int status = 0);

// Ends the program in the same way (the flush included) and hands over to the
// host executable, which main() starts in the program's place once the terminal
// is restored. After failures the status is 1: main() then starts the program
// as a child and ends with that status, so that the run still tells of them.
[[noreturn]] void hand_over(Runtime& rt, const std::filesystem::path& program);

// The messages of the two dialogs, as they are shown.
std::string common_err_message(int code, std::int32_t line, std::string_view procedure);
std::string file_error_message(int code, std::string_view path);

// An error as every message names it: "Error code = 53, error message = File not
// found" (the code with a leading blank unless negative, then its error text).
std::string error_code_text(int code);

// Runs `step` with errors ignored: 0, or the code of the error it met.
int ignore_errors(const std::function<void()>& step);

// A settings file that a step must read whole before it acts on its values. One
// that exists but cannot be read is reported, and the program ends whatever the
// answer: acting on defaults in its place would save or restore the wrong files.
void require_readable(Runtime& rt, std::string_view path);

// False only where the file system tells that the user may not write the path
// (dos::FileSystem::writable); a path it cannot look at is left to the write
// itself to report.
bool may_write(const dos::FileSystem& fs, std::string_view path);

// The error trap of one procedure.
class Trap {
 public:
  Trap(Runtime& rt, std::string_view procedure) : rt_(rt), procedure_(procedure) {}
  // Runs one step; false when the procedure must be left now.
  bool step(std::int32_t line, const std::function<void()>& body);

 private:
  Runtime& rt_;
  std::string procedure_;
};

}  // namespace common
