// The back-out utility's copy: the plain binary copy of the shared copy core,
// with no progress labels and no filter (Program Manager's settings file is
// copied like any other). A failure, a missing source included, is reported
// through the "File Error" question, whose No ends the program; the target is
// then left as it was.
#pragma once

#include <string_view>

#include "common/runtime.h"

namespace backout {

// Copies source over destination. Returns 0, or the error code of the failure.
int ktomod1_copy_files(common::Runtime& rt, std::string_view source, std::string_view destination);

}  // namespace backout
