/*
 * Opens an archive into an owning handle and walks its entry names in a single loop that hands out
 * views, which the list-building function copies into strings.
 */
#include "archiver/zip_entries.h"

namespace archiver {

ZipPtr open_zip(const std::filesystem::path& host, int flags, int* error) {
  int code = 0;
  ZipPtr za(zip_open(host.c_str(), flags, &code));
  // Written on success too, so an older value in the caller's variable does not survive the call.
  if (error != nullptr) *error = code;
  return za;
}

std::vector<std::optional<std::string>> entry_names(zip_t* za) {
  std::vector<std::optional<std::string>> names;
  each_entry_name(za, [&](const std::optional<std::string_view>& name) {
    // The view points into memory the archive owns; the copy lets the names outlive it.
    names.push_back(name ? std::optional<std::string>(*name) : std::nullopt);
  });
  return names;
}

void each_entry_name(zip_t* za, const std::function<void(const std::optional<std::string_view>&)>& visit) {
  const zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    visit(name ? std::optional<std::string_view>(name) : std::nullopt);
  }
}

}  // namespace archiver
