// make_group FILE TITLE [NAME=COMMAND]...
//
// Writes a Windows 3.x Program Manager group file for the demo drive, one item per
// NAME=COMMAND (demo/tools/group_file.h). Texts are taken as UTF-8 and stored in
// code page 850.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "dos/cp850.h"
#include "group_file.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: make_group FILE TITLE [NAME=COMMAND]...\n";
    return 2;
  }
  std::vector<demo::GroupItem> items;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = dos::from_utf8(argv[i]);
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos) {
      std::cerr << "make_group: an item is NAME=COMMAND: " << argv[i] << '\n';
      return 2;
    }
    items.push_back({arg.substr(0, eq), arg.substr(eq + 1)});
  }
  const std::string bytes = demo::group_file(dos::from_utf8(argv[2]), items);
  if (bytes.size() > 0xFFFF) {
    std::cerr << "make_group: a group file holds at most 65535 bytes\n";
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << bytes;
  out.close();
  if (!out) {
    std::cerr << "make_group: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
