// The entries of host folders that may be ordinary files, read with the type
// their folder entry gives (d_type), so that a listing asks the system about an
// entry only where that type cannot tell, and kept for folders that stay as they
// were, so that each listing of a large folder costs what its pattern names
// rather than a read of the whole folder.
//
// A listing holds each entry whose host name has an exact code page 850 form and
// does not begin with ".", and whose folder entry says it is a regular file, a
// symbolic link or does not say; ordered by the upper-cased DOS names, then the
// names. A kept listing is used again only while its folder has the identity
// (device, inode, modification time) it was read under, and only when the folder
// had not changed for a few seconds when it was read: a change after that gets a
// later modification time whatever the clock granularity of the file system, so
// a kept listing never misses a change, whoever made it. Listings are kept up to
// a budget in bytes, the least recently used given up first.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dos {

// Calls `visit` with the host name (UTF-8) and the d_type of each entry of a
// host folder but "." and ".."; false when the folder cannot be read.
bool read_folder_entries(const std::filesystem::path& folder,
                         const std::function<void(std::string_view host_name, unsigned char type)>& visit);

class FolderListing {
 public:
  struct Entry {
    std::string_view name;  // code page 850
    unsigned char type;     // DT_REG, DT_LNK or DT_UNKNOWN
  };
  // Reads a host folder; nothing when it cannot be read.
  static std::unique_ptr<FolderListing> read(const std::filesystem::path& folder);
  // Calls `visit` for each entry whose upper-cased name begins with
  // `upper_prefix`, in order.
  void each_beginning(std::string_view upper_prefix, const std::function<void(const Entry&)>& visit) const;
  // The memory the listing holds.
  std::size_t bytes() const;

 private:
  struct Slot {
    std::uint32_t at;    // in text_: the name, then its upper-cased form
    std::uint16_t size;  // of each
    unsigned char type;
  };
  std::string_view name(const Slot& s) const { return std::string_view(text_).substr(s.at, s.size); }
  std::string_view upper(const Slot& s) const { return std::string_view(text_).substr(s.at + s.size, s.size); }

  std::string text_;
  std::vector<Slot> slots_;
};

class FolderListings {
 public:
  explicit FolderListings(std::size_t budget = 2u << 20) : budget_(budget) {}
  // The listing of `folder`, whose stat(2) the caller took just now; nothing
  // when it cannot be read.
  std::shared_ptr<const FolderListing> get(const std::filesystem::path& folder, const struct stat& st);

 private:
  struct Kept {
    std::string folder;
    dev_t device;
    ino_t inode;
    timespec mtime;
    std::shared_ptr<const FolderListing> listing;
    std::size_t bytes;
  };
  void keep(Kept kept);
  void give_up(std::list<Kept>::iterator it);

  std::size_t budget_;
  std::size_t held_ = 0;
  std::list<Kept> kept_;  // the most recently used first
  std::unordered_map<std::string, std::list<Kept>::iterator> by_folder_;
};

}  // namespace dos
