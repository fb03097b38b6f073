// The copy core of both programs. A copy opens the source first (a source that
// cannot be opened leaves the destination as it is), writes into a temporary file
// beside the destination (hidden: "." + its name + ".$sw" and the writer's own
// suffix, replacement.h) and puts it in the destination's place only once every byte was
// copied, so a failed read or write leaves the old destination intact. The copy
// carries the source's permission bits and modification time, as it carries its
// bytes; run by root, it keeps the owner and group of the destination it
// replaces. A read-only destination fails (70) and is left untouched. Failures
// are reported through ktomod1_file_error with the path concerned.
#pragma once

#include <string_view>

#include "common/runtime.h"

namespace common {

enum class CopyKind {
  Binary,         // blocks of 30000 bytes, then the rest, each copied by the system where it can
  DropGroupLines  // text lines, without those whose first five characters are "group"
};

// Returns 0, or the error code of the failure.
int copy_file(Runtime& rt, std::string_view source, std::string_view destination, CopyKind kind);

// Whether a line is a group line of Program Manager's settings file.
bool is_group_line(std::string_view line);

}  // namespace common
