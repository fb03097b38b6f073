// The switch journal: a small settings file in the data directory that records
// which step of a switch is under way while files are being put in place, so
// that a run cut off there (kill -9, a power cut) is completed by the next run
// instead of leaving a mixed configuration that a later save would take for the
// source's.
//
// Two records exist. "Commit" names a configuration whose staged save is whole
// and is being put in place of its saved copies. "Restore" names the target of a
// switch whose restore has begun, and the source it left (empty for none). The
// record is written whole through one atomic rename and flushed to the disk
// before the step it guards changes anything; it is removed once the step is
// done (for a restore: once SWD_CURRENT names the target) and what it did is on
// the disk. A commit whose saved
// copies are second names of Windows files (shared_copies.h) keeps its record
// until the restore's record replaces it or those copies have files of their
// own. A restore that moves the copies unpacked from the target's archive into
// place, instead of copying them, says so: after a cut, only the archive holds
// every file, and the next run unpacks it again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/runtime.h"

namespace starter {

struct JournalRecord {
  enum class Step { None, Commit, Restore };
  Step step = Step::None;
  std::string config;  // the configuration the step works on
  std::string source;  // Restore: the configuration switched away from
  bool packed = false; // Commit: the staged save is one archive; Restore: it
                       // moves the copies unpacked from the archive into place
  bool operator==(const JournalRecord&) const = default;
};

// The journal's path in the data directory `data_path`.
std::string journal_path(std::string_view data_path);

// The journal's path where one stands in `data_path`: a switch was cut off there
// and the starter's next run completes it from the configurations and Windows
// files as the cut left them, so nothing may change those before. Nothing where
// none stands.
std::optional<std::string> standing_journal(const dos::FileSystem& fs, std::string_view data_path);

// The record in data_path's journal; Step::None when there is none. Throws
// dos::Error when a journal exists but cannot be read, or names no known step.
JournalRecord read_journal(common::Runtime& rt, std::string_view data_path);

// Replaces the journal by `record` and flushes the drives. Throws dos::Error.
void write_journal(common::Runtime& rt, std::string_view data_path, const JournalRecord& record);

// Flushes the drives and removes the journal, so that the files the step put
// in place reach the disk before its record goes: after a power cut the record
// never stands gone over files that were never written. Throws dos::Error,
// except when there is no journal.
void clear_journal(common::Runtime& rt, std::string_view data_path);

}  // namespace starter
