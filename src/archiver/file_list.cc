/*
 * Keeps the names end to end with only their end offsets, so that a name is the slice between
 * neighbouring ends, and joins it to its folder's text when a path is asked for.
 */
#include "archiver/file_list.h"

#include <algorithm>

namespace archiver {

void FileList::add_folder(const std::filesystem::path& host, std::string_view dos) {
  std::string folder = host.string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  // size() is the number that the next file added will get.
  folders_.push_back({size(), std::move(folder), std::string(dos)});
}

void FileList::add(std::string_view name) {
  names_.append(name);
  ends_.push_back(static_cast<std::uint32_t>(names_.size()));
}

void FileList::reserve(std::size_t files, std::size_t bytes) {
  ends_.reserve(ends_.size() + files);
  names_.reserve(names_.size() + bytes);
}

std::string_view FileList::name(std::size_t file) const {
  const std::size_t start = file == 0 ? 0 : ends_[file - 1];
  return std::string_view(names_).substr(start, ends_[file] - start);
}

// The folders' first files ascend: the file's folder is the last that starts
// at or before it.
const FileList::Folder& FileList::folder_of(std::size_t file) const {
  const auto after = std::upper_bound(folders_.begin(), folders_.end(), file,
                                      [](std::size_t f, const Folder& folder) { return f < folder.first; });
  // A folder must have been added before the first file, else there is none to step back to. With
  // folders starting at 0, 3 and 3, file 3 gets the third: the empty second is passed over.
  return *(after - 1);
}

void FileList::host_path(std::size_t file, std::string& path) const {
  path.assign(folder_of(file).host);
  path.append(name(file));
}

std::string FileList::dos_path(std::size_t file) const {
  std::string path = folder_of(file).dos;
  path.append(name(file));
  return path;
}

}  // namespace archiver
