// swdsetup diff: what a save of configuration N would take now, set against N's
// saved copies (plain, or inside its archive). The files a save would take are
// listed as a save lists them: the global include entries from Number down to 1,
// then N's own, then Program Manager's group files when N's Progman is 1; a file
// is matched with the saved copy that its file list places at the same path
// (compared as DOS compares names). Each file is
//   changed  held by N and present, with other content;
//   new      present and matched by an include entry, but not held by N, so it
//            stays in place after a switch to N;
//   missing  held by N, but no longer at its place.
// A changed settings file (.INI) is told key by key, section by section, from the
// saved copy to the file now; a group file (.GRP) by its title (the saved title
// is the one its file list keeps); any other file by size and modification time.
// "--stat" gives the counts only. Reads only: nothing is written.
//
// Exit status: 0 no difference, 1 differences or a configuration never set up,
// 2 usage.
#pragma once

#include "setup/commands.h"

namespace setup {

int diff_command(Context& ctx, const Args& args);

}  // namespace setup
