/*
 * Runs an operation and turns a thrown dos::Error into its code; other exceptions pass through.
 */
#include "testing/thrown_code.h"

#include "dos/error.h"

namespace testkit {

int thrown_code(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const dos::Error& e) {
    return e.code();
  }
  return 0;
}

}  // namespace testkit
