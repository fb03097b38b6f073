#include "setup/plan.h"

#include <algorithm>
#include <iostream>
#include <utility>
#include <vector>

#include "common/catalog.h"
#include "common/ini.h"
#include "common/ktomod1.h"
#include "common/own_files.h"
#include "setup/archivers.h"
#include "setup/config_store.h"
#include "setup/cut_switch.h"
#include "starter/archive.h"

namespace setup {
namespace {

namespace cat = common::catalog;

std::string files(std::size_t count) { return std::to_string(count) + (count == 1 ? " file" : " files"); }

std::string shown_user(const std::string& user) { return user.empty() ? "empty" : user; }

class Plan {
 public:
  Plan(Context& ctx, int target)
      : ctx_(ctx), store_(ctx), own_(ctx.rt.fs, ctx.paths.data_path), target_(target), t_(std::to_string(target)) {}

  int run() {
    const std::optional<CutSwitch> cut = cut_switch(ctx_);
    if (cut) ctx_.out << "First: " << cut_switch_text(*cut) << ".\n";
    if (const std::string why = refusal(); !why.empty()) {
      ctx_.out << "Refused: " << why << ".\n";
      return kRefused;
    }
    const int current = cut ? current_after(*cut, store_.current()) : store_.current();
    if (current == target_) {
      ctx_.out << "Configuration " << t_ << " is already the current one: nothing to do.\n";
      return kOk;
    }
    if (const std::string why = unrecordable(); !why.empty()) {
      ctx_.out << "Refused: " << why << ".\n";
      return kRefused;
    }
    if (starter::copies_unlisted(ctx_.rt, starter::config_in(t_, store_.config_dir(target_), store_.file_list(target_)))) {
      ctx_.out << "Refused: " << store_.file_list(target_) << " names no saved copy, so DSWSTRT refuses.\n";
      return kRefused;
    }
    if (const std::string why = missing_archiver(); !why.empty()) {
      ctx_.out << "Refused: " << why << ", so DSWSTRT stops before it switches.\n";
      return kRefused;
    }
    std::string source;
    if (current < 0 || current > 99) {
      ctx_.out << "No configuration is current: nothing is saved.\n";
    } else if (const std::string last = last_user(); last != ctx_.paths.user) {
      // The starter counts a configuration as current only for the user who
      // switched to it last.
      ctx_.out << "SWDUSER is " << shown_user(ctx_.paths.user) << ", but the last user was " << shown_user(last)
               << ": the starter sees no current configuration, so nothing is saved.\n";
    } else {
      source = std::to_string(current);
      save_line(current);
    }
    restore_line();
    reboot_line(source);
    if (store_.text(cat::pwd_key(target_)).size() > 2)
      ctx_.out << "Password: configuration " << t_
               << " has one; /" << t_ << "P does not ask for it, the selection screen does.\n";
    ctx_.out << "The switch would go ahead.\n";
    return kOk;
  }

 private:
  // Last_User of the user record in the Windows directory.
  std::string last_user() {
    return common::ini_getini_str(ctx_.rt, cat::kUserSection, cat::kLastUser,
                                  ctx_.paths.win_path + std::string(cat::kUserFile));
  }
  // The first refusal of the starter's command string, or the empty text.
  std::string refusal() {
    bool any_active = false;
    for (int n = 0; n <= 99 && !any_active; ++n) any_active = store_.active(n) != 0;
    if (!any_active) return "no configuration is active, so DSWSTRT ends at once";
    if (store_.active(target_) == 0) return "configuration " + t_ + " is not an Active configuration entry";
    if (store_.value(cat::osgi_key(target_), cat::kOsgiDefault) == 1)
      return "configuration " + t_ + " is a Reload Groups only, restored only from Windows";
    return {};
  }

  // Why the starter would refuse the switch before it begins, as it could not
  // record it: the settings file, or the data directory it is rewritten in,
  // that the user may not write; or the empty text. Short enough for one line
  // of 80 columns with the usual paths.
  std::string unrecordable() {
    for (const std::string& path : {ctx_.paths.data_path, ctx_.paths.settings_path})
      if (!common::may_write(ctx_.rt.fs, path))
        return "you may not write " + path + ", so DSWSTRT refuses";
    return {};
  }

  // The first archiver the switch would run that is not there, where it runs
  // one (compression on, or the target kept as an archive); or the empty text.
  std::string missing_archiver() {
    const bool packs = store_.value(cat::kCompressConfigs, cat::kCompressConfigsDefault) != 0;
    if (!packs && !ctx_.rt.fs.file_exists(store_.archive(target_))) return {};
    const std::vector<std::string> missing = missing_archivers(ctx_, store_);
    return missing.empty() ? std::string() : missing.front();
  }

  void save_line(int n) {
    const std::string c = std::to_string(n);
    ctx_.out << "Current configuration: " << c << ".\n";
    if (store_.value(cat::sos_key(n), cat::kSosDefault) != 1) {
      ctx_.out << "Save: none (sos" << c << " is not 1).\n";
      return;
    }
    const bool packed = store_.value(cat::kCompressConfigs, cat::kCompressConfigsDefault) != 0;
    ctx_.out << "Save: "
             << (store_.value(cat::sosprompt_key(n), cat::kSospromptDefault) == 1
                     ? "asks \"Perform 'Save on Switch'?\" first; on Yes saves "
                     : "saves ")
             << files(save_count(n)) << " into " << store_.config_dir(n)
             << (packed ? ", packed into " + cat::archive_name(n) : ", as plain copies") << ".\n";
  }

  // The files a save of configuration n takes in: those of each entry of the
  // global and its own include list, and the group files when it saves them;
  // none of the data directory's, which it passes over.
  std::size_t save_count(int n) {
    std::size_t count = 0;
    for (const std::string& list : {store_.global_include_list(), store_.include_list(n)})
      for (const std::string& entry : store_.include_entries(list))
        if (!entry.empty()) count += files_taken(entry);
    if (store_.saves_groups(n))
      for (const std::string& group : store_.group_files())
        count += !own_.contains_file(group) && ctx_.rt.fs.file_exists(group);
    return count;
  }

  // The files an include entry takes in: those it matches but the data
  // directory's own.
  std::size_t files_taken(const std::string& entry) {
    const std::string full = ctx_.rt.fs.full_path(entry);
    const std::string folder = full.substr(0, full.rfind('\\') + 1);
    std::size_t count = 0;
    for (const std::string& name : ctx_.rt.fs.find_files(entry)) count += !own_.contains_file(folder + name);
    return count;
  }

  void restore_line() {
    std::vector<std::pair<std::string, std::size_t>> folders;  // in the file list's order
    std::size_t count = 0, replaced = 0;
    for (const SavedFile& file : store_.saved_files(target_)) {
      if (file.name.empty() || file.from.empty() || own_.contains_file(file.from)) continue;
      ++count;
      replaced += ctx_.rt.fs.file_exists(file.from);
      const std::string folder = file.from.substr(0, file.from.rfind('\\') + 1);
      auto at = std::find_if(folders.begin(), folders.end(), [&](const auto& f) { return f.first == folder; });
      if (at == folders.end()) folders.emplace_back(folder, 1); else ++at->second;
    }
    ctx_.out << "Restore of configuration " << t_ << ": ";
    if (count == 0) {
      ctx_.out << "no file (its file list names none).\n";
      return;
    }
    ctx_.out << files(count) << " back (";
    for (std::size_t i = 0; i < folders.size(); ++i)
      ctx_.out << (i ? ", " : "") << folders[i].second << " to " << folders[i].first;
    ctx_.out << ")";
    if (ctx_.rt.fs.file_exists(store_.archive(target_)))
      ctx_.out << ", unpacked from " << cat::archive_name(target_) << " first";
    ctx_.out << "; replaces " << files(replaced) << " present now.\n";
  }

  // The starter's reboot decision (starter/reboot.cc, which swdsetup does not
  // link): a side that asks for the reboot wants the question or not; the
  // question comes only when every side asking for the reboot wants it.
  struct Side {
    bool reboot;
    bool prompt;
  };
  Side side(const std::string& reboot_key, const std::string& prompt_key) {
    const bool reboot = store_.value(reboot_key, cat::kRebootDefault) == 1;
    return {reboot, !reboot || store_.value(prompt_key, cat::kRebootDefault) == 1};
  }

  void reboot_line(const std::string& source) {
    const Side from = side(cat::rebootfrom_key(source), cat::rebootpromptfrom_key(source));
    const Side to = side(cat::rebootto_key(t_), cat::rebootpromptto_key(t_));
    if (!from.reboot && !to.reboot)
      ctx_.out << "Reboot: none.\n";
    else if (from.prompt && to.prompt)
      ctx_.out << "Reboot: asks \"Do you wish to reboot DOS?\" first; on Yes starts REBOOT.COM.\n";
    else
      ctx_.out << "Reboot: starts REBOOT.COM without a question.\n";
  }

  Context& ctx_;
  ConfigStore store_;
  const common::OwnFiles own_;  // the data directory's files, which a switch passes over
  int target_;
  std::string t_;  // the target's number as text
};

}  // namespace

int plan_command(Context& ctx, const Args& args) {
  if (args.size() != 1) return kUsage;
  const std::optional<int> n = config_number(args[0]);
  if (!n) return refuse(ctx, "\"" + args[0] + "\" is not a configuration number from 0 to 99");
  return Plan(ctx, *n).run();
}

}  // namespace setup
