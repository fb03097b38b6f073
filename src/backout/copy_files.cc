#include "backout/copy_files.h"

#include "common/copy.h"
#include "common/ktomod1.h"

namespace backout {

int ktomod1_copy_files(common::Runtime& rt, std::string_view source, std::string_view destination) {
  // The whole routine runs with errors ignored: an unexpected error is the
  // status of the copy like any reported one.
  int status = 0;
  const int error = common::ignore_errors(
      [&] { status = common::copy_file(rt, source, destination, common::CopyKind::Binary); });
  return error != 0 ? error : status;
}

}  // namespace backout
