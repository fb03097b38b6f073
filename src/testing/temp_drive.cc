/*
 * Gives a test a folder of its own and the helpers to fill, inspect and remove it. TempDrive makes
 * the folder in its constructor, maps it in env_ and removes it in its destructor; its other
 * methods turn a relative path into a host path and mostly pass it to the free functions.
 */
#include "testing/temp_drive.h"

#include <fcntl.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace testkit {

fs::path make_temp_folder(std::string_view prefix, const fs::path& parent) {
  // mkdtemp overwrites the six X in place, so the pattern has to be a writable string; it then
  // holds the path returned.
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

void remove_tree(const fs::path& folder) {
  std::error_code ec;
  // The top folder comes first, since the iterator could not open it without access. Errors go to
  // `ec` because this runs in a destructor, which must not throw.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
  // Each folder gets its access back before increment() descends into it. Symbolic links are
  // passed over because fs::permissions follows them and would change a target that may lie
  // outside the folder.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(folder, ec);
}

std::optional<std::string> read_file(const fs::path& host) {
  std::error_code ec;
  std::ifstream in(host, std::ios::binary);
  // Opening a folder for reading can succeed on Linux, hence the second test.
  if (!in || fs::is_directory(host, ec)) return std::nullopt;
  std::ostringstream bytes;  // in one bulk copy: the drives' files run to megabytes
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const fs::path& host, std::string_view bytes) {
  fs::create_directories(host.parent_path());
  std::ofstream(host, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TempDrive::TempDrive(const fs::path& parent) : root_(make_temp_folder("swd-drive-", parent)) { env_.set("SWD_DRIVE_C", root_.string()); }

TempDrive::~TempDrive() { remove_tree(root_); }

fs::path TempDrive::write(std::string_view relative, std::string_view bytes) const {
  write_file(host(relative), bytes);
  return host(relative);
}

fs::path TempDrive::write_lines(std::string_view relative, const std::vector<std::string>& lines) const {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return write(relative, text);
}

fs::path TempDrive::make_dir(std::string_view relative) const {
  const fs::path path = host(relative);
  fs::create_directories(path);
  return path;
}

std::optional<std::string> TempDrive::read(std::string_view relative) const { return read_file(host(relative)); }

bool TempDrive::exists(std::string_view relative) const {
  std::error_code ec;
  return fs::exists(host(relative), ec);
}

struct stat TempDrive::stat(std::string_view relative) const {
  // Stays all zero when lstat fails, as EXPECT_EQ lets the function go on.
  struct stat st {};
  EXPECT_EQ(::lstat(host(relative).c_str(), &st), 0) << relative;
  return st;
}

void TempDrive::set_mtime(std::string_view relative, const timespec& mtime) const {
  // Access time and modification time both get the value.
  const timespec times[2] = {mtime, mtime};
  EXPECT_EQ(::utimensat(AT_FDCWD, host(relative).c_str(), times, 0), 0) << relative;
}

std::vector<std::string> TempDrive::names_beginning(std::string_view prefix) const {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(root_))
    if (entry.path().filename().string().starts_with(prefix)) names.push_back(entry.path().filename().string());
  return names;
}

}  // namespace testkit
