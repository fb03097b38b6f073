// Names of the archiver's temporary files: "." + stem + "-" + six random capital
// letters or digits (".PKUNZIP-7QX0ZD"). The leading dot hides them: a dot-name is
// never an ordinary file, so no DOS wildcard lists one and neither PKZIP nor the
// starter take one for a file of theirs. The random part, with creation that
// refuses an existing name (O_EXCL), keeps runs and files apart.
#pragma once

#include <string>
#include <string_view>

namespace archiver {

// A fresh random temporary name of the stem.
std::string temp_name(std::string_view stem);

// Whether the name has exactly the form of a temporary name of the stem (the stem
// compared with ASCII letters folded, as DOS names compare).
bool is_temp_name(std::string_view stem, std::string_view name);

}  // namespace archiver
