#include "common/own_files.h"

#include <sys/stat.h>

#include <system_error>

#include "common/catalog.h"
#include "dos/cp850.h"
#include "dos/error.h"

namespace common {
namespace {

namespace catalog = common::catalog;
namespace fs = std::filesystem;

// The host folder a DOS path designates, every link on it resolved (a part
// that does not exist yet kept as it is); nothing where it lies on no drive
// or leads out of it.
std::optional<fs::path> real_location(const dos::FileSystem& fs, std::string_view path) {
  fs::path host;
  try {
    host = fs.host_path(path);
  } catch (const dos::Error&) {
    return std::nullopt;
  }
  std::error_code error;
  fs::path real = fs::weakly_canonical(host, error);
  if (error) return std::nullopt;
  return real;
}

// Whether the upper-cased name is `prefix`, a configuration number (0 to 99)
// and `suffix`.
bool numbered(std::string_view name, std::string_view prefix, std::string_view suffix) {
  if (!name.starts_with(prefix) || !name.ends_with(suffix) || name.size() <= prefix.size() + suffix.size())
    return false;
  const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  return digits.size() <= 2 && digits.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether a host folder name (any case) is that of a configuration or staging
// folder: SWD<n>, ~SWD<n>.NEW, ~SWD<n>.OLD, ~SWD<n>.PAK.
bool own_folder_name(std::string_view host_name) {
  const std::string name = dos::upper(dos::from_utf8(host_name));
  return numbered(name, "SWD", "") || numbered(name, "~SWD", ".NEW") || numbered(name, "~SWD", ".OLD") ||
         numbered(name, "~SWD", ".PAK");
}

// The text of a DOS path up to its folder's last backslash or colon.
std::string_view folder_part(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
}

}  // namespace

bool own_name(std::string_view name) {
  const std::string upper = dos::upper(name);
  return upper == catalog::kSettingsFile || upper == catalog::kJournalFile || upper == catalog::kGlobalIncludeFile ||
         numbered(upper, "INCL", ".INI") || numbered(upper, "FILES", ".INI") || numbered(upper, "FILES", ".STG");
}

OwnFiles::OwnFiles(const dos::FileSystem& fs, std::string_view data_path) : fs_(fs) {
  struct stat st;
  if (const auto real = real_location(fs, data_path); real && ::stat(real->c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    data_ = std::pair(st.st_dev, st.st_ino);
}

OwnFiles::Place OwnFiles::place_of(std::string_view folder) const {
  const std::string key(folder);
  if (const auto known = folders_.find(key); known != folders_.end()) return known->second;
  Place place = Place::Elsewhere;
  const auto real = data_ ? real_location(fs_, folder.empty() ? "." : folder) : std::nullopt;
  // Up from the folder to the data directory, if it lies there: the folder
  // just below the data directory tells whether it is one of the switch's own.
  for (fs::path at = real.value_or(fs::path()), below; real; below = at, at = at.parent_path()) {
    struct stat st;
    if (::stat(at.c_str(), &st) == 0 && std::pair(st.st_dev, st.st_ino) == *data_) {
      place = below.empty() ? Place::DataFolder
                            : own_folder_name(below.filename().string()) ? Place::OwnFolder : Place::Elsewhere;
      break;
    }
    if (at == at.parent_path()) break;
  }
  folders_.emplace(key, place);
  return place;
}

bool OwnFiles::own_folder(std::string_view folder) const { return place_of(folder) == Place::OwnFolder; }

bool OwnFiles::data_folder(std::string_view folder) const { return place_of(folder) == Place::DataFolder; }

bool OwnFiles::contains_file(std::string_view path) const {
  const std::string_view folder = folder_part(path);
  switch (place_of(folder)) {
    case Place::OwnFolder: return true;
    case Place::DataFolder: return own_name(path.substr(folder.size()));
    default: return false;
  }
}

bool OwnFiles::contains_pattern(std::string_view pattern) const {
  const std::string_view name = pattern.substr(folder_part(pattern).size());
  const bool wildcard = name.find_first_of("*?") != std::string_view::npos;
  if (!wildcard && fs_.dir_exists(pattern)) return own_folder(pattern);
  return own_folder(folder_part(pattern)) || (!wildcard && contains_file(pattern));
}

}  // namespace common
