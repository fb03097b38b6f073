// The creation of a temporary file beside the file it is to replace: under the
// first of a run of candidate names where no file is yet. Created exclusively
// (O_EXCL), it is never a file another program or run is writing, nor one a
// killed run left behind.
#pragma once

#include <filesystem>
#include <functional>

#include "dos/file.h"
#include "dos/filesystem.h"

namespace dos {

// Creates a new file at the host path `name(n)` for n = 0, 1, ..., `most` - 1:
// where a file is already (58) it goes on with the next n; any other failure,
// and 58 at the last n, passes on. Throws dos::Error.
File create_at_first_free(const FileSystem& fs, int most, const std::function<std::filesystem::path(int)>& name);

}  // namespace dos
