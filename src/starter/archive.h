// The archives of the configuration directories. With compression on, a
// configuration directory holds its saved files as one archive, SWD<n>.ZIP inside
// it, between switches: the archive is packed after a save, unpacked before a
// restore and brought back after it. With compression off the directory keeps
// plain copies, and an archive still found is unpacked for good.
//
// The archiver runs with the forms off the screen, given its paths as whole
// arguments (a path may hold blanks). A run counts only when the archiver ends
// with status 0 and left what it was asked for: plain copies are deleted only
// when the archive holds every saved name, and a restore goes on only when every
// file of the file list was unpacked. A pack or unpack that failed is reported as
// a file error naming the archive and ends the program (status 1) before any
// saved copy or Windows file is replaced. Each step runs under the switch's error
// trap and returns false when the switch must be left.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/ktomod1.h"
#include "starter/starter_state.h"

namespace starter {

// The configuration directory and file list that a save or restore works on.
struct WorkingConfig {
  std::string number;     // the configuration number as decimal text
  std::string dir;        // data_path + "SWD" + n + "\"
  std::string file_list;  // data_path + "FILES" + n + ".INI"
  std::string archive;    // dir + "SWD" + n + ".ZIP"
};

// Configuration n worked on in `dir` with `file_list`; its archive in `dir`.
WorkingConfig config_in(std::string_view number, std::string dir, std::string file_list);
WorkingConfig working_config(const StarterState& st, std::string_view number);

// Whether the configuration holds saved copies (an ordinary file in its folder,
// its archive among them) that its file list does not name: the list is
// missing, or reads as naming none (no NUMBER above 0), as one damaged by an
// editor does. A restore would put nothing back and still record the
// configuration as current, and its next save would replace the only copies.
// A file list that cannot be read is not judged here: the restore reports it.
bool copies_unlisted(common::Runtime& rt, const WorkingConfig& w);

// An archiver program (its DOS path or name) and its arguments.
struct ArchiverCall {
  std::string program;
  std::vector<std::string> args;
  bool operator==(const ArchiverCall&) const = default;
};

// pkzip_path + "PKZIP.EXE" with the archive and dir + "*.*"
ArchiverCall pack_call(const StarterState& st, const WorkingConfig& w);
// pkzip_path + "PKUNZIP.EXE" with "-o" and the archive
ArchiverCall unpack_call(const StarterState& st, const WorkingConfig& w);

// A directory as it is made current: without its trailing backslash, unless it
// is 3 characters long or shorter (a drive root such as C:\).
std::string current_dir_text(std::string_view dir);

// The archiver frame: the forms off the screen, the program run while the
// starter waits, the forms back (also when the program could not be started; the
// error then passes on). Returns the archiver's exit status.
int run_archiver(common::Runtime& rt, const ArchiverCall& call);

// The names "S" + k of the file list, k from 1 to "Number", that compare greater
// than a blank.
std::vector<std::string> saved_names(common::Runtime& rt, const WorkingConfig& w);

// Whether the archive can be read and holds an entry for every name (compared
// case-insensitively). The folder names, listings and settings lines kept so far
// are dropped first, to make room for the archive's table of entries. With
// `others`, the DOS names of its other entries (but one of the archive's own
// name) are added there.
bool archive_holds(const dos::FileSystem& fs, std::string_view archive, const std::vector<std::string>& names,
                   std::vector<std::string>* others = nullptr);

// At the end of every save, in the configuration w, `staged` where w is the
// staging folder of a save (staged_save.h). `packed` tells whether w now holds
// the saved files as an archive: not with compression off, nor after a save
// that copied no file, which leaves nothing to pack (the archiver would only
// fail to make an archive of nothing).
bool archive_after_save(Starter& s, common::Trap& trap, const WorkingConfig& w, bool staged, bool& packed);
// At the start of every restore, before its file list is read. With
// `archive_required` (a restore cut off after it moved unpacked copies away, so
// that only the archive still holds them all), a missing archive is reported as
// a failed unpack.
bool unpack_before_restore(Starter& s, common::Trap& trap, const WorkingConfig& w, bool archive_required);
// Whether the restore may move w's saved copies into place instead of copying
// them: compression is on and the archive, which stays, holds every name of the
// file list, so that archive_after_restore deletes the unpacked copies right
// after the restore; and no name is given twice (its second entry would find it
// moved away).
bool restore_may_move(common::Runtime& rt, const StarterState& st, const WorkingConfig& w);
// After the files of a restore are copied back: the archive (packed now, where
// the configuration had plain copies) holds every saved file, and the files of
// the directory that it holds are deleted, those the file list does not name too
// (unpacked with the saved copies, or packed with them).
bool archive_after_restore(Starter& s, common::Trap& trap, const WorkingConfig& w);

}  // namespace starter
