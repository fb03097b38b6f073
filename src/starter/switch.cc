#include "starter/switch.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/catalog.h"
#include "common/ini.h"
#include "common/ktomod1.h"
#include "common/own_files.h"
#include "common/replacement.h"
#include "dos/error.h"
#include "dos/signal_hold.h"
#include "starter/archive.h"
#include "starter/copy_files.h"
#include "starter/group_file.h"
#include "starter/journal.h"
#include "starter/ktomain.h"
#include "starter/reboot.h"
#include "starter/shared_copies.h"
#include "starter/staged_save.h"
#include "starter/stored_names.h"
#include "starter/status.h"

namespace starter {

namespace catalog = common::catalog;

namespace {

constexpr std::string_view kProcedure = "ktomod1_process_selection";

// The ordinary files that an include entry designates, as the form's file list
// control lists them.
struct Listing {
  std::string dir;
  std::vector<std::string> names;
};

// A P value that designates no existing directory lists nothing: setting the
// control's file name then fails. An empty P value designates nothing either.
// Setting the file name lists the files once; the names are taken out of the
// control (never shown), so that a listing of thousands is held once.
Listing list_files(Starter& s, std::string_view p_value) {
  if (p_value.empty()) return {};
  forms::FileListBox& files = s.ktomain->file1();
  if (common::ignore_errors([&] { files.set_file_name(p_value); }) != 0) return {};
  return {files.path(), files.take_items()};
}

// One pass of the switch. Every step runs under the trap; a method returning
// false means the step's error was answered with neither Retry nor Ignore and the
// switch is left.
class Switch {
 public:
  explicit Switch(Starter& s) : s_(s), st_(s.state), trap_(s.rt, kProcedure), own_(s.rt.fs, s.state.data_path) {}

  void run() {
    const Next next = choose_path();
    if (next == Next::Leave) return;
    refuse_unrecordable();
    if (!st_.save_request) refuse_unlisted_copies();
    remove_left_files();
    if (next == Next::Save && !save()) return;
    if (!restore()) return;
    if (!reboot_decision(s_, trap_, source_, st_.selected_text)) return;
    trap_.step(58, [&] { common::ktomod1_end_program(s_.rt); });
  }

  // Finishes the step that the journal records as cut off; false when the
  // program must be left.
  bool complete(const JournalRecord& record) {
    if (record.step == JournalRecord::Step::Restore) {
      source_ = record.source;
      st_.selected_text = record.config;
      showing_status_ = false;
      needs_archive_ = record.packed;
      refuse_unrecordable();
      // The cut run's save may have left the source's saved copies sharing
      // their files, and the copies its commit replaced undeleted.
      if (!source_.empty()) {
        guard_shared(false);
        remove_replaced(s_.rt, working_config(st_, source_));
      }
      completing_ = true;
      if (!restore()) return false;
      remove_left_files();
      return true;
    }
    const bool done = held([&] {
      return must(101, [&] {
        const WorkingConfig saved = working_config(st_, record.config);
        commit_staged_save(s_.rt, saved, staged_config(st_, record.config), record.packed);
        separate_shared_copies(s_.rt, saved);
        clear_journal(s_.rt, st_.data_path);
      });
    });
    if (done) remove_left_files();
    return done;
  }

 private:
  enum class Next { Save, Restore, Leave };

  // Removes the temporary files that killed runs left where a switch writes: the
  // settings files' in the data and Windows directories, and the copies a cut
  // restore was writing in the folders its completion restored into.
  void remove_left_files() {
    for (const std::string& dir : {st_.data_path, st_.win_path}) common::remove_dead_writers_files(s_.rt.fs, dir);
    for (const std::string& folder : restored_into_) common::remove_dead_writers_files(s_.rt.fs, folder);
  }

  std::int16_t setup_val(const std::string& key, std::int16_t default_value) {
    return common::ini_getini_val(s_.rt, catalog::kSetupSection, key, default_value, st_.settings_path);
  }
  std::string setup_str(std::string_view key) {
    return common::ini_getini_str(s_.rt, catalog::kSetupSection, key, st_.settings_path);
  }
  void write_current() {
    common::ini_writeini_val(s_.rt, catalog::kSetupSection, catalog::kSwdCurrent, st_.selected_text,
                             st_.settings_path);
  }
  void write_file_list(const WorkingConfig& w, const std::string& key, std::string_view value) {
    common::ini_writeini_val(s_.rt, catalog::kCopyFilesSection, key, value, w.file_list);
  }

  Next choose_path() {
    if (st_.save_request) {
      source_ = st_.selected_text;
      return Next::Save;
    }
    if (st_.restore_current) return Next::Restore;
    if (!trap_.step(3, [&] {
          if (st_.current_config == st_.selected_config) common::ktomod1_end_program(s_.rt);
        }))
      return Next::Leave;
    if (st_.current_config == -1) return Next::Restore;
    source_ = std::to_string(st_.current_config);
    bool save = false;
    if (!trap_.step(6, [&] { save = setup_val(catalog::sos_key(source_), catalog::kSosDefault) == 1; }))
      return Next::Leave;
    if (!save) return Next::Restore;
    if (!trap_.step(7, [&] {
          save = setup_val(catalog::sosprompt_key(source_), catalog::kSospromptDefault) != 1 ||
                 s_.rt.ui.msgbox("Do you wish to save the current configuration before switching to the new "
                                 "configuration?",
                                 forms::kYesNo, "Perform 'Save on Switch'?") != forms::kNo;
        }))
      return Next::Leave;
    if (!save) return Next::Restore;
    if (!trap_.step(8, [&] { st_.strip_groups = setup_val(catalog::osgi_key(source_), catalog::kOsgiDefault) == 1; }))
      return Next::Leave;
    return Next::Save;
  }

  // Runs a save or restore with the termination signals held back: one that
  // arrives meanwhile ends the program (status 1) once the step is over.
  bool held(const std::function<bool()>& step) {
    s_.rt.flush_at_end = true;
    {
      const dos::SignalHold hold;
      if (!step()) return false;
    }
    if (dos::SignalHold::arrived()) common::ktomod1_end_program(s_.rt, 1);
    return true;
  }

  // Saves the source configuration; false when the switch is left.
  bool save() {
    const WorkingConfig w = working_config(st_, source_);
    // A missing configuration directory has no saved copies to keep: the save
    // works on it directly, and each copy into it fails, naming it.
    common::ignore_errors([&] { staged_ = s_.rt.fs.dir_exists(w.dir); });
    refuse_unwritable(w);
    if (staged_) refuse_taken_work_folder();
    const WorkingConfig into = staged_ ? staged_config(st_, source_) : w;
    if (staged_ && !st_.compress_configs && !st_.save_request) find_replaced();
    bool saved = false;
    try {
      saved = held([&] { return stage_and_commit(w, into); });
    } catch (const common::ProgramEnd&) {
      discard_unless_committing(into);
      throw;
    }
    if (!saved) {
      discard_unless_committing(into);
      return false;
    }
    if (!st_.save_request) return true;
    if (!trap_.step(22, [&] { write_current(); })) return false;
    trap_.step(23, [&] { common::ktomod1_end_program(s_.rt); });
    return false;
  }

  // Builds the new saved copies of w in `stage` beside the old ones and, once
  // they are whole, puts them in their place.
  bool stage_and_commit(const WorkingConfig& w, const WorkingConfig& stage) {
    if (staged_) {
      prepare_stage(s_.rt, stage);
    } else {
      common::ignore_errors([&] { s_.rt.fs.remove_file(w.file_list); });
    }
    if (!copy_in(stage)) return false;
    bool packed = false;
    if (!archive_after_save(s_, trap_, stage, staged_, packed)) return false;
    return !staged_ || must(21, [&] {
      // The staged set reaches the disk before its commit is recorded, and the
      // record before the commit changes anything.
      s_.rt.fs.flush_drives();
      committing_ = true;
      write_journal(s_.rt, st_.data_path, {JournalRecord::Step::Commit, source_, "", packed});
      commit_staged_save(s_.rt, w, stage, packed);
      // Copies staged as second names share their files until the restore
      // replaces them: the record stands for them until the restore's takes its
      // place, so that a run cut off in between has the next one separate them.
      if (replaced_) {
        guard_shared(true);
      } else {
        clear_journal(s_.rt, st_.data_path);
      }
    });
  }

  // A configuration folder the user may not write keeps its saved copies: a save
  // would put new ones in their place, so the folder is reported and the program
  // ends whatever the answer, before anything is staged.
  void refuse_unwritable(const WorkingConfig& w) {
    if (staged_) refuse_unless_writable(current_dir_text(w.dir));
  }

  // A file or a link where the staged save makes one of its folders would stop
  // it part-way: it is named, and the program ends whatever the answer, before
  // anything is staged.
  void refuse_taken_work_folder() {
    const std::string taken = taken_work_folder(s_.rt, st_.data_path, source_);
    if (taken.empty()) return;
    common::ktomod1_file_error(s_.rt, dos::kFileAlreadyExists, taken);
    common::ktomod1_end_program(s_.rt, 1);
  }

  // A target whose file list does not name its saved copies would have nothing
  // put back and still be recorded as current (copies_unlisted): the list is
  // named, and the program ends whatever the answer, before anything is saved.
  void refuse_unlisted_copies() {
    const WorkingConfig w = working_config(st_, st_.selected_text);
    if (!copies_unlisted(s_.rt, w)) return;
    common::ktomod1_file_error(s_.rt, dos::kPathFileAccessError, w.file_list);
    common::ktomod1_end_program(s_.rt, 1);
  }

  // A switch ends by recording its target in the settings file, rewritten
  // through a temporary file beside it: a file or data directory the user may
  // not write would leave the Windows files switched and the switch unrecorded,
  // the journal standing for every later run. Either is reported, and the
  // program ends whatever the answer, before anything is saved or put in place.
  void refuse_unrecordable() {
    refuse_unless_writable(current_dir_text(st_.data_path));
    refuse_unless_writable(st_.settings_path);
  }

  // Reports a path the user may not write and ends the program.
  void refuse_unless_writable(const std::string& path) {
    if (common::may_write(s_.rt.fs, path)) return;
    common::ktomod1_file_error(s_.rt, dos::kPermissionDenied, path);
    common::ktomod1_end_program(s_.rt, 1);
  }

  // The files the restore after this save replaces, whose saved copies can then
  // be second names of them; none where its file list names none.
  void find_replaced() {
    replaced_ = ReplacedFiles::of(s_.rt, working_config(st_, st_.selected_text));
    if (replaced_->empty()) replaced_.reset();
  }

  // While the source's saved copies may share their files with the drive, every
  // end of the run first gives them files of their own and then, when the
  // journal's record stands only for them (`commit_record`), removes it.
  void guard_shared(bool commit_record) {
    shared_ = true;
    s_.rt.before_end = [&rt = s_.rt, saved = working_config(st_, source_), data_path = st_.data_path,
                        commit_record] {
      if (separate_shared_copies(rt, saved) && commit_record) clear_journal(rt, data_path);
    };
  }

  // Once the restore is over: the saved copies that still share their files get
  // their own. A restore that put every entry of its list in place replaced
  // every file whose copy the save staged as a second name.
  void separate_shared() {
    if (!shared_) return;
    shared_ = false;
    s_.rt.before_end = nullptr;
    if (failed_ > 0 || unread_ > 0) separate_shared_copies(s_.rt, working_config(st_, source_));
  }

  // Copies every file of the include lists (and the group files) into w and
  // writes its file list.
  bool copy_in(const WorkingConfig& w) {
    const std::string own_list = st_.data_path + catalog::incl_ini(source_);
    const std::string global_list = st_.data_path + std::string(catalog::kGlobalIncludeFile);
    // The file list grows by two or three keys per copied file: its updates are
    // held in memory and reach the file whenever anyone could look at it.
    common::HeldSettingsFile held_list(s_.rt, w.file_list);
    std::int16_t own = 0, progman = 0, global = 0;
    if (!trap_.step(12, [&] {
          common::require_readable(s_.rt, own_list);
          common::require_readable(s_.rt, global_list);
          own = common::ini_getini_val(s_.rt, catalog::kIncludeSection, catalog::kNumber, catalog::kNumberDefault,
                                       own_list);
          progman = common::ini_getini_val(s_.rt, catalog::kIncludeSection, catalog::kProgman,
                                           catalog::kProgmanDefault, own_list);
          global = common::ini_getini_val(s_.rt, catalog::kIncludeSection, catalog::kNumber,
                                          catalog::kNumberDefault, global_list);
        }))
      return false;
    if (!trap_.step(13, [&] { status_showstatusdialog(s_, kSavingHeading); })) return false;
    entries_ = 0;
    // The names the save's copies are stored under, kept while it copies.
    StoredNames stored;
    for (int i = global; i >= 1; --i) {
      if (!save_entry(w, global_list, i, stored)) return false;
    }
    for (int i = own; i >= 1; --i) {
      if (!save_entry(w, own_list, i, stored)) return false;
    }
    st_.strip_groups = false;
    if (progman != 0 && !save_groups(w, stored)) return false;
    if (!trap_.step(20, [&] {
          write_file_list(w, std::string(catalog::kNumber), entries_ == 0 ? std::string() : std::to_string(entries_));
        }))
      return false;
    held_list.finish();
    return true;
  }

  // A save that ends before its commit began leaves no staged files behind;
  // once it began, the journal has the next run finish it.
  void discard_unless_committing(const WorkingConfig& stage) {
    if (staged_ && !committing_) discard_stage(s_.rt, stage);
  }

  // A step the switch cannot go on without: when its error is passed over with
  // Ignore, the switch is left all the same.
  bool must(std::int32_t line, const std::function<void()>& body) {
    bool done = false;
    return trap_.step(line, [&] {
      body();
      done = true;
    }) && done;
  }

  // Copies the files of include entry i of a list into the working directory;
  // none of the data directory's own files, which the switch manages itself.
  bool save_entry(const WorkingConfig& w, const std::string& list, int i, StoredNames& stored) {
    std::string p_value;
    if (!trap_.step(31, [&] {
          p_value = common::ini_getini_str(s_.rt, catalog::kIncludeSection, catalog::p_key(i), list);
        }))
      return false;
    const Listing listing = list_files(s_, p_value);
    if (listing.names.empty() || own_.own_folder(listing.dir)) return true;
    const bool data_folder = own_.data_folder(listing.dir);
    for (const std::string& name : listing.names) {
      if (data_folder && common::own_name(name)) continue;
      const std::string source = listing.dir + (listing.dir.ends_with('\\') ? "" : "\\") + name;
      const std::string as = stored.name_for(name, source);
      if (copy_saved(source, w.dir + as) == 0 && !add_entry(w, as, source)) return false;
    }
    return true;
  }

  // Program Manager's group files, "group" + g from 0 on, until nine in a row
  // are absent or blank; each copied one gets its title as "G" + k. One that is
  // one of the data directory's own files is passed over.
  bool save_groups(const WorkingConfig& w, StoredNames& stored) {
    const std::string progman_ini = st_.win_path + std::string(catalog::kProgmanFile);
    const std::size_t limit = s_.rt.flavor.ini_value_limit.value_or(SIZE_MAX);
    if (!trap_.step(40, [&] { common::require_readable(s_.rt, progman_ini); })) return false;
    int misses = 0;
    for (int g = 0; misses < catalog::kGroupScanMisses; ++g) {
      std::string group;
      if (!trap_.step(41, [&] {
            group = common::ini_getini_str(s_.rt, catalog::kGroupsSection, catalog::group_key(g), progman_ini);
          }))
        return false;
      if (is_blank(group)) {
        ++misses;
        continue;
      }
      if (own_.contains_file(group)) continue;
      const std::string name = stored.name_for(group.substr(group.find_last_of('\\') + 1), group);
      if (copy_saved(group, w.dir + name) != 0) continue;
      if (!add_entry(w, name, group)) return false;
      if (!trap_.step(44, [&] {
            write_file_list(w, catalog::g_key(entries_), read_group_title(s_.rt.fs, group, limit));
          }))
        return false;
      misses = 0;
    }
    return true;
  }

  // Copies a file of the save; into the staging folder, under its own name,
  // and linked where the staged copies are packed and deleted at once or where
  // the restore replaces the file.
  int copy_saved(std::string_view source, const std::string& destination) {
    if (!staged_) return ktomod1_copy_files(s_, source, destination);
    if (st_.compress_configs) return ktomod1_stage_to_pack(s_, source, destination);
    return replaced_ ? ktomod1_stage_before_restore(s_, source, destination, *replaced_)
                     : ktomod1_stage_files(s_, source, destination);
  }

  // Records a copied file as the next entry of the file list.
  bool add_entry(const WorkingConfig& w, const std::string& name, const std::string& from) {
    ++entries_;
    return trap_.step(34, [&] { write_file_list(w, catalog::s_key(entries_), name); }) &&
           trap_.step(35, [&] { write_file_list(w, catalog::d_key(entries_), from); });
  }

  // Restores the selected configuration and records it as current; false when
  // the switch is left. The journal records the restore from before its first
  // file is put in place until the target is recorded, so that a run cut off in
  // between is completed by the next one. A restore that moves the copies
  // unpacked from the archive into place records that (Packed): the next run
  // then needs the archive to unpack them again.
  bool restore() {
    return held([&] { return restore_files(); });
  }

  bool restore_files() {
    const WorkingConfig w = working_config(st_, st_.selected_text);
    st_.strip_groups = false;
    if (!trap_.step(50, [&] { common::require_readable(s_.rt, w.file_list); })) return false;
    if (!unpack_before_restore(s_, trap_, w, needs_archive_)) return false;
    std::int16_t count = 0;
    if (!must(52, [&] {
          count = common::ini_getini_val(s_.rt, catalog::kCopyFilesSection, catalog::kNumber,
                                         catalog::kNumberDefault, w.file_list);
          moving_ = restore_may_move(s_.rt, st_, w);
          write_journal(s_.rt, st_.data_path, {JournalRecord::Step::Restore, st_.selected_text, source_, moving_});
          if (shared_) guard_shared(false);
        }))
      return false;
    if (count > 0 && showing_status_ &&
        !trap_.step(53, [&] { status_showstatusdialog(s_, kRestoringHeading); }))
      return false;
    try {
      if (!copy_back(w, count)) return false;
      // Not one file came back (a missing configuration directory): there was
      // no restore, and the source stays the current configuration.
      if (placed_ == 0 && failed_ > 0) common::ktomod1_end_program(s_.rt, 1);
    } catch (const common::ProgramEnd&) {
      // Ended before any Windows file was replaced: nothing is left to complete.
      if (placed_ == 0) common::ignore_errors([&] { clear_journal(s_.rt, st_.data_path); });
      throw;
    }
    // A user record among the restored files names whoever saved it: the
    // record names this run's user again.
    if (!trap_.step(55, [&] {
          common::ini_writeini_val(s_.rt, catalog::kUserSection, catalog::kLastUser, st_.user,
                                   st_.win_path + std::string(catalog::kUserFile));
        }))
      return false;
    if (!archive_after_restore(s_, trap_, w)) return false;
    return must(56, [&] {
      separate_shared();
      write_current();
      // A write that failed was reported; the record stands for the next run.
      if (setup_str(catalog::kSwdCurrent) != st_.selected_text) common::ktomod1_end_program(s_.rt, 1);
      clear_journal(s_.rt, st_.data_path);
    });
  }

  // Copies (or moves) the saved files of the file list back to their places.
  // An entry whose place is one of the data directory's own files (a hand-made
  // list, or one saved before saves passed over such files) is passed over:
  // putting it back would undo what the switch keeps there.
  bool copy_back(const WorkingConfig& w, int count) {
    for (int k = 1; k <= count; ++k) {
      std::string name, to;
      bool read = false;
      if (!trap_.step(54, [&] {
            const std::array keys{catalog::s_key(k), catalog::d_key(k)};
            auto values = common::ini_getini_whole_keys(s_.rt, catalog::kCopyFilesSection, keys, w.file_list);
            name = std::move(values[0]);
            to = std::move(values[1]);
            read = true;
          }))
        return false;
      if (!read) ++unread_;
      if (!above_blank(name) || !above_blank(to) || own_.contains_file(to)) continue;
      if (completing_) restored_into_.insert(to.substr(0, to.find_last_of(":\\") + 1));
      // A failure the user chose to pass over goes on with the next entry; the
      // run still ends with status 1.
      const std::string from = w.dir + name;
      if ((moving_ ? ktomod1_move_files(s_, from, to) : ktomod1_copy_files(s_, from, to)) == 0) {
        ++placed_;
      } else {
        ++failed_;
        ++s_.rt.failures;
      }
    }
    return true;
  }

  Starter& s_;
  StarterState& st_;
  common::Trap trap_;
  const common::OwnFiles own_;  // the data directory's own files, never saved or put back
  std::string source_;  // the source configuration, empty for none
  int entries_ = 0;     // the entry count k of the save
  bool showing_status_ = true;  // false while completing a switch at start-up
  int placed_ = 0;              // the files the restore has put in place
  int failed_ = 0;              // the files it could not
  int unread_ = 0;              // the entries it passed over unread
  bool staged_ = false;         // the save builds its copies in a staging folder
  bool committing_ = false;     // the save's commit has begun
  bool moving_ = false;         // the restore moves the unpacked copies into place
  bool completing_ = false;     // the restore completes one that a run cut off
  std::set<std::string> restored_into_;  // the folders it put files into
  bool needs_archive_ = false;  // it completes a restore that moved them away
  std::optional<ReplacedFiles> replaced_;  // what the restore after a plain save replaces
  bool shared_ = false;  // the source's saved copies may share their files with the drive
};

}  // namespace

void ktomod1_process_selection(Starter& s) { Switch(s).run(); }

bool ktomod1_complete_switch(Starter& s) {
  JournalRecord record;
  // A journal that cannot be read may stand for a switch cut off: it is named,
  // and the program ends whatever the answer, before anything is switched.
  if (const int code = common::ignore_errors([&] { record = read_journal(s.rt, s.state.data_path); })) {
    common::ktomod1_file_error(s.rt, code, journal_path(s.state.data_path));
    common::ktomod1_end_program(s.rt, 1);
  }
  if (record.step == JournalRecord::Step::None) return true;
  return Switch(s).complete(record);
}

}  // namespace starter
