/*
 * Gives a test its own folder on the host and turns a thrown dos::Error into a number to compare.
 * The constructor makes the folder, write and make_dir fill it below path_, and the destructor
 * empties it again.
 */
#include "dos/test_support.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "dos/error.h"

namespace fs = std::filesystem;

namespace dos {

TempDir::TempDir() {
  std::string name = (fs::temp_directory_path() / "swd-XXXXXX").string();
  // mkdtemp replaces the X's inside name itself, so path_ is taken from name only afterwards.
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = name;
}

TempDir::~TempDir() {
  // With an error_code the file calls report failures instead of throwing, which a destructor must
  // not do.
  std::error_code ec;
  // Tests make files read-only; give the owner write access back so all can go.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

fs::path TempDir::write(const std::string& relative, std::string_view content) const {
  const fs::path host = path_ / relative;
  fs::create_directories(host.parent_path());
  // The unnamed stream closes at the end of this statement, so the content is written out before
  // the path is returned.
  std::ofstream(host, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
  return host;
}

fs::path TempDir::make_dir(const std::string& relative) const {
  const fs::path host = path_ / relative;
  fs::create_directories(host);
  return host;
}

std::string TempDir::read(const fs::path& host) {
  std::ifstream in(host, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int thrown_code(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Error& e) {
    return e.code();
  }
  return 0;
}

}  // namespace dos
