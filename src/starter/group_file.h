// The title of a Program Manager group file. The file keeps, as a 16-bit
// little-endian word at byte offset 22, the offset of the title, which is stored
// there as bytes ended by a NUL byte. The title is read up to the NUL or the end
// of the file; a file too short to hold the word, or whose title offset lies at
// or past its end, has an empty title. The title comes back cut to `limit`
// characters, the most a settings value holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "dos/filesystem.h"

namespace starter {

inline constexpr std::size_t kTitleOffsetPosition = 22;

// Throws dos::Error when the file cannot be opened or read.
std::string read_group_title(const dos::FileSystem& fs, std::string_view path, std::size_t limit);

}  // namespace starter
