// Whether the archivers that a compressed switch runs, PKZIP.EXE and PKUNZIP.EXE,
// are where the starter looks for them: in the directory that Pkzip_Path names,
// or beside the programs when it is empty.
#pragma once

#include <string>
#include <vector>

#include "setup/config_store.h"
#include "setup/setup.h"

namespace setup {

// For each archiver missing there, what to tell the user ("PKZIP.EXE is not in
// Pkzip_Path (C:\NOPE\)"); empty when both are there.
std::vector<std::string> missing_archivers(Context& ctx, ConfigStore& store);

}  // namespace setup
