// The files one pack adds, in order, kept in little memory however many they
// are: each folder once, with its host path and its DOS form as the pattern
// names it, and the files' bare names (UTF-8, the names of their entries and of
// their host files) in one piece of text, some sixteen bytes a file. Paths are
// made when they are needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace archiver {

class FileList {
 public:
  // The files added next are in this folder: `host` on the host, `dos` (UTF-8,
  // with its final "\" or ":", empty for the current directory) as the pattern
  // names it.
  void add_folder(const std::filesystem::path& host, std::string_view dos);
  // A file of the last folder added, by its bare name.
  void add(std::string_view name);
  // Makes room for `files` more files whose names take `bytes` in all.
  void reserve(std::size_t files, std::size_t bytes);

  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view name(std::size_t file) const;
  // The file's host path, into `path` (whose memory is reused). Safe on several
  // threads at once.
  void host_path(std::size_t file, std::string& path) const;
  // Its DOS path (UTF-8), for messages.
  std::string dos_path(std::size_t file) const;

 private:
  struct Folder {
    std::size_t first;  // its first file
    std::string host;   // with a final "/"
    std::string dos;
  };
  const Folder& folder_of(std::size_t file) const;

  std::string names_;
  std::vector<std::uint32_t> ends_;  // where each name ends in names_
  std::vector<Folder> folders_;
};

}  // namespace archiver
