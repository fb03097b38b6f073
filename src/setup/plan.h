// swdsetup plan T: what "DSWSTRT /TP" would do from here, told in a few plain
// lines and done not at all: nothing is written, no lock is taken.
//
// In the starter's order: a cut-off switch, which the starter completes at
// its start (and which decides the current configuration), the refusals of the
// command string (no active
// configuration; T not active; T a Reload Groups only configuration), T already
// current ("nothing to do", status 0 as the starter's), then the save of the
// current configuration (sos, its sosprompt question, the files going into
// SWDn\ as plain copies or packed), the restore of T's file list (how many files
// back to which folders, how many of them replace a file there now), the reboot
// decision with its question, and T's password, which /TP does not ask for but
// the selection screen does.  The data directory's own files, which the switch
// neither saves nor puts back, count in neither the save nor the restore.
//
// Status 0 when the switch would go ahead (or has nothing to do), 1 when the
// starter would refuse it, 2 on a usage error.
#pragma once

#include "setup/commands.h"

namespace setup {

int plan_command(Context& ctx, const Args& args);

}  // namespace setup
