// A Windows 3.x Program Manager group file, made from a title and items: the
// header ("PMCC", checksum, size, window placement, the offset of the title at
// byte 22, the item table), one item record per item (the command doubles as the
// icon path; no icon data is stored), then the NUL-ended texts. The checksum word
// makes the 16-bit little-endian words of the whole file add up to 0, and the
// file is padded to an even size so that every byte belongs to a word. Texts are
// bytes as stored (code page 850); the caller keeps the whole under 65536 bytes.
#pragma once

#include <string>
#include <vector>

namespace demo {

struct GroupItem {
  std::string name, command;
};

std::string group_file(const std::string& title, const std::vector<GroupItem>& items);

}  // namespace demo
