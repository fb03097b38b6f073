// A switch that was cut off, which the starter completes when it next starts (its
// journal, starter/journal.h, stands), or one that another run of the starter is
// making now (it holds the data directory's lock): what the commands that only
// read say of it, and which configuration is current once it is complete. Until
// then the Windows files of a restore are partly the source's and partly the
// target's, and those of a save may still share their files with the saved
// copies, so the starter must run before Windows does.
#pragma once

#include <optional>
#include <string>

#include "setup/setup.h"
#include "starter/journal.h"

namespace setup {

struct CutSwitch {
  starter::JournalRecord record;
  bool running = false;  // another run holds the data directory: under way, not cut off
};

// The switch the data directory's journal records; nothing where no journal
// stands or it does not read as one (check reports that apart).
std::optional<CutSwitch> cut_switch(Context& ctx);
// The same for the journal's record as read already.
std::optional<CutSwitch> cut_switch(Context& ctx, starter::JournalRecord record);

// What was cut off (or is under way) and what comes of it, one sentence without
// its final period ("a switch from configuration 1 to 2 was cut off: ...").
std::string cut_switch_text(const CutSwitch& cut);

// The configuration current once the switch is complete: a restore's target;
// after a save, `recorded` (SWD_CURRENT as it stands).
int current_after(const CutSwitch& cut, int recorded);

}  // namespace setup
