/*
 * Turns a lock still refused after the wait into a message and the end of the run, so a caller
 * that gets control back holds the lock.
 */
#include "common/run_lock.h"

#include "common/ktomod1.h"

namespace common {

dos::DirLock take_run_lock(Runtime& rt, std::string_view dir) {
  std::optional<dos::DirLock> lock = dos::DirLock::acquire(rt.fs, dir, dos::kLockWait);
  if (!lock) {
    rt.ui.msgbox(run_lock_message(dir), forms::kOkOnly);
    // Must not return: the line below dereferences the lock, which is empty here.
    ktomod1_end_program(rt, 1);
  }
  return std::move(*lock);
}

std::string run_lock_message(std::string_view dir) {
  return std::string(dir) + " is in use by another Swapdesk program.  Try again when it has finished.";
}

}  // namespace common
