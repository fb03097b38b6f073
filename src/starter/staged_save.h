// The staged save. A save builds the new copies of a configuration (and,
// compressed, its archive) beside the saved ones: in the staging folder
// ~SWD<n>.NEW\, with the file list FILES<n>.STG. The saved copies and FILES<n>.INI
// are not touched until the staged set is whole, so a save that fails, is cut
// off or is answered No leaves them exactly as they were.
//
// The commit then puts the staged set in their place. Where the configuration
// folder holds nothing but saved copies, it is renamed to ~SWD<n>.OLD\ and the
// staging folder to SWD<n>\: two renames, whatever the number of files. Else the
// saved copies that the new set does not hold are deleted and the staged files
// renamed into SWD<n>\ one by one. Then the staged file list is renamed over
// FILES<n>.INI and the staging folder and ~SWD<n>.OLD\ are removed. The switch
// journal records the commit while it runs; every step can be taken again after a
// cut at any point (which folders exist tells how far the renames got), so the
// next run finishes it.
#pragma once

#include <string_view>

#include "common/runtime.h"
#include "starter/archive.h"
#include "starter/starter_state.h"

namespace starter {

// The staging folder, staged file list and staged archive of configuration n.
WorkingConfig staged_config(const StarterState& st, std::string_view number);

// The first of the folders a staged save of configuration n makes (~SWD<n>.NEW,
// ~SWD<n>.OLD and ~SWD<n>.PAK in the data directory `data_path`, as DOS paths without the
// final "\") where something other than a folder stands, a file or a link:
// the save could not make its folder there. Empty when there is none.
std::string taken_work_folder(common::Runtime& rt, std::string_view data_path, std::string_view number);

// Readies the staging folder for a new save: what a save cut off earlier left
// there is deleted (in ~SWD<n>.PAK\, in the background), and the folder is made
// when missing. Errors are ignored: when the configuration directory itself is
// missing, each copy into the staging folder then fails with "Path not found",
// file by file.
void prepare_stage(common::Runtime& rt, const WorkingConfig& stage);

// Removes the staging folder and staged file list of a save that did not
// become whole, errors ignored: the saved copies stay as they were.
void discard_stage(common::Runtime& rt, const WorkingConfig& stage);

// After a staged pack, whose names are second names or copies of the files
// packed: puts the archive in a staging folder of its own and has the folder that
// held it with those names, ~SWD<n>.PAK\, deleted in the background, instead of
// deleting the names one by one. A run cut off before they are gone leaves them to
// the next save of the configuration, which deletes them first. False, with
// nothing changed, where that folder cannot be cleared of what a run before left
// there. Throws dos::Error.
bool keep_only_archive(common::Runtime& rt, const WorkingConfig& stage);

// Puts the whole staged set of `stage` in the place of `saved`'s copies; `packed`
// when the staged set is its archive alone. Does nothing more once the staged
// file list is in place. Throws dos::Error.
void commit_staged_save(common::Runtime& rt, const WorkingConfig& saved, const WorkingConfig& stage, bool packed);

// Deletes the saved copies that a commit of `saved` moved to ~SWD<n>.OLD\, on a
// background thread while the run goes on, errors ignored. A run cut off before
// they are gone leaves them to the next commit of the configuration, which
// deletes them first, or to the run that completes the restore that followed.
void remove_replaced(common::Runtime& rt, const WorkingConfig& saved);

}  // namespace starter
