// The starter's copy of one file during a switch: the source and destination are
// shown upper-cased in the status display's file lines (Label4, Label5), each
// redrawn at once, and the file is copied by the shared copy core. While
// strip_groups is set, a source whose name ends in "progman.ini" is copied as
// text without its group lines; every other file byte for byte. Failures are
// reported by the file-error report (a missing source silently).
//
// A file that is deleted right after it was put in place (a copy unpacked from
// a configuration's archive) can be moved there instead: shown the same, and
// renamed where that leaves what the copy would (common::move_file), copied
// otherwise.
#pragma once

#include <string_view>

#include "starter/shared_copies.h"
#include "starter/starter_state.h"

namespace starter {

// Returns 0 when the file was copied, otherwise the error code of the failure.
int ktomod1_copy_files(Starter& s, std::string_view source, std::string_view destination);

// The same, moving `source` where it can; `source` may be gone afterwards.
int ktomod1_move_files(Starter& s, std::string_view source, std::string_view destination);

// The same into a save's staging folder, written under the destination's own
// name where it is free (common::CopyTarget::Fresh).
int ktomod1_stage_files(Starter& s, std::string_view source, std::string_view destination);

// The same for a staged copy that is packed and deleted before the save ends: a
// second name of `source` where that gives the archiver what the copy would
// (common::link_file), else a copy as above.
int ktomod1_stage_to_pack(Starter& s, std::string_view source, std::string_view destination);

// The same for a plain save whose restore follows: a second name of `source`
// where the restore puts a new file in its place and nothing else names it
// (shared_copies.h), else a copy as above.
int ktomod1_stage_before_restore(Starter& s, std::string_view source, std::string_view destination,
                                 const ReplacedFiles& replaced);

// Whether the copy of `source` drops group lines (strip_groups and the last
// eleven characters, lower-cased, are "progman.ini").
bool drops_group_lines(bool strip_groups, std::string_view source);

}  // namespace starter
