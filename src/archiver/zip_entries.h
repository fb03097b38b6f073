// An archive opened through libzip and owned (discarded when it goes, so an
// early return or a throw leaves nothing open), and the names of its entries:
// for the archiver and for the programs that look into the archives it wrote.
#pragma once

#include <zip.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace archiver {

struct ZipDiscard {
  void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;

// The archive at a host path opened with libzip's `flags` (ZIP_RDONLY, ...), or
// null with libzip's error code in `*error` (when given) if it cannot be opened.
ZipPtr open_zip(const std::filesystem::path& host, int flags, int* error = nullptr);

// The name of each entry, in index order, in UTF-8 as libzip gives it with its
// guess of the stored encoding (ZIP_FL_ENC_GUESS); nothing for an entry whose
// name libzip cannot give.
std::vector<std::optional<std::string>> entry_names(zip_t* za);
// Calls `visit` with each entry's name as entry_names gives it, in index order,
// without a list of them all.
void each_entry_name(zip_t* za, const std::function<void(const std::optional<std::string_view>&)>& visit);

}  // namespace archiver
