// The names under which a save stores its copies in the configuration
// directory. A copy keeps its own name unless another file of the same save,
// from another place, already took that name (names compared as DOS compares
// them, so WIN.INI and win.ini are one name): the later file then gets a free
// name of its own, the stem cut to make room for "~" and a number, the
// extension kept (README~2.TXT, README~3.TXT, ...). The file list pairs each
// stored name with the place it came from, so every copy comes back to its own
// place.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace starter {

class StoredNames {
 public:
  // The stored name for the file `name` that comes from `source`; the same
  // source always gets the same name.
  std::string name_for(std::string_view name, std::string_view source);

 private:
  std::map<std::string, std::string> sources_;  // upper-cased stored name -> its source
};

}  // namespace starter
