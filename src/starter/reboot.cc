/*
 * Decides from the settings whether a configuration switch ends in a reboot, and starts the reboot
 * program if so. The keys of the configuration left and of the one restored are read as two sides
 * and combined into one need. The decision then runs as steps of the caller's trap: work out the
 * need, ask if required, hand over.
 */
#include "starter/reboot.h"

#include <unistd.h>

#include "common/catalog.h"
#include "common/ini.h"
#include "dos/error.h"

namespace starter {

namespace catalog = common::catalog;

namespace {

bool setup_is_one(Starter& s, const std::string& key) {
  return common::ini_getini_val(s.rt, catalog::kSetupSection, key, catalog::kRebootDefault,
                                s.state.settings_path) == 1;
}

// Whether one side asks for the reboot, and whether it wants the question first
// (a side that does not ask for the reboot does not stand in the question's way).
struct Side {
  bool reboot;
  bool prompt;
};

Side side(Starter& s, const std::string& reboot_key, const std::string& prompt_key) {
  const bool reboot = setup_is_one(s, reboot_key);
  // A side that wants no reboot gets prompt = true, which is neutral in the && that joins the
  // sides: {true, false} with {false, true} gives Now.
  return {reboot, !reboot || setup_is_one(s, prompt_key)};
}

}  // namespace

RebootNeed reboot_need(Starter& s, std::string_view source, std::string_view target) {
  const Side from = side(s, catalog::rebootfrom_key(source), catalog::rebootpromptfrom_key(source));
  const Side to = side(s, catalog::rebootto_key(target), catalog::rebootpromptto_key(target));
  if (!from.reboot && !to.reboot) return RebootNeed::None;
  return from.prompt && to.prompt ? RebootNeed::Ask : RebootNeed::Now;
}

std::filesystem::path reboot_program(Starter& s) {
  const std::string path = s.state.swd_path + std::string(kRebootProgram);
  if (!s.rt.fs.file_exists(path)) throw dos::Error(dos::kFileNotFound);
  const std::filesystem::path host = s.rt.fs.host_path(path);
  if (::access(host.c_str(), X_OK) != 0) throw dos::Error(dos::kPermissionDenied);
  return host;
}

// Ending the program on No leaves step 92 for good, so step 93 is reached only after another
// answer or when no question was needed.
bool reboot_decision(Starter& s, common::Trap& trap, std::string_view source, std::string_view target) {
  RebootNeed need = RebootNeed::None;
  if (!trap.step(91, [&] { need = reboot_need(s, source, target); })) return false;
  if (need == RebootNeed::None) return true;
  if (!trap.step(92, [&] {
        if (need == RebootNeed::Ask &&
            s.rt.ui.msgbox("Do you wish to reboot DOS?", forms::kYesNo, "Reboot DOS?") == forms::kNo)
          common::ktomod1_end_program(s.rt);
      }))
    return false;
  return trap.step(93, [&] { common::hand_over(s.rt, reboot_program(s)); });
}

}  // namespace starter
