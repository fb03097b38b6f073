/*
 * Tells from the starter's journal whether a switch is unfinished, words that for the user and
 * works out which configuration will be current afterwards. The first cut_switch reads the journal
 * and passes its record to the second, which adds whether the data directory is locked; the other
 * two functions work from that result alone.
 */
#include "setup/cut_switch.h"

#include <chrono>
#include <stdexcept>

#include "common/ktomod1.h"
#include "dos/dir_lock.h"

namespace setup {

using Step = starter::JournalRecord::Step;

std::optional<CutSwitch> cut_switch(Context& ctx) {
  std::optional<starter::JournalRecord> record;
  common::ignore_errors([&] { record = starter::read_journal(ctx.rt, ctx.paths.data_path); });
  if (!record) return std::nullopt;
  return cut_switch(ctx, std::move(*record));
}

std::optional<CutSwitch> cut_switch(Context& ctx, starter::JournalRecord record) {
  if (record.step == Step::None) return std::nullopt;
  bool running = false;
  common::ignore_errors([&] {
    // A wait of zero makes this a probe: failing to get the lock means another run has it. If the
    // attempt itself errors, running stays false and the switch is described as cut off.
    running = !dos::DirLock::acquire(ctx.rt.fs, ctx.paths.data_path, std::chrono::milliseconds(0));
  });
  return CutSwitch{std::move(record), running};
}

std::string cut_switch_text(const CutSwitch& cut) {
  const starter::JournalRecord& r = cut.record;
  const std::string what = r.step == Step::Commit ? "a save of configuration " + r.config
                           : r.source.empty()     ? "a restore of configuration " + r.config
                                                  : "a switch from configuration " + r.source + " to " + r.config;
  if (cut.running) return what + " is under way: another run of DSWSTRT holds the data directory";
  if (r.step == Step::Commit) return what + " was cut off before it ended: DSWSTRT completes it when it next starts";
  if (r.source.empty()) return what + " was cut off: DSWSTRT puts the rest of its files back when it next starts";
  return what + " was cut off: some Windows files are still " + r.source +
         "'s until DSWSTRT completes it when it next starts";
}

int current_after(const CutSwitch& cut, int recorded) {
  if (cut.record.step != Step::Restore) return recorded;
  try {
    // stoi throws on text that does not start with a number and on one out of range; the recorded
    // number then stands.
    return std::stoi(cut.record.config);
  } catch (const std::exception&) {
    return recorded;
  }
}

}  // namespace setup
