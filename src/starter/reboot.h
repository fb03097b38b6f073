// The reboot decision at the end of a restore, and the hand-over to the reboot
// program. A reboot follows when the configuration left ("rebootfrom" + source)
// or the one restored ("rebootto" + target) asks for it; the question "Do you
// wish to reboot DOS?" is asked only when every configuration that asks for the
// reboot also asks for the question. The reboot program is swd_path +
// "REBOOT.COM", a host executable started in the starter's place.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/ktomod1.h"
#include "starter/starter_state.h"

namespace starter {

inline constexpr std::string_view kRebootProgram = "REBOOT.COM";

enum class RebootNeed { None, Ask, Now };

// Reads the four reboot keys of source (the empty text for none: the bare
// "rebootfrom") and target.
RebootNeed reboot_need(Starter& s, std::string_view source, std::string_view target);

// The host file of the reboot program. Throws dos::Error 53 when it is missing,
// 70 when it may not be run.
std::filesystem::path reboot_program(Starter& s);

// Makes the decision under the switch's trap: no reboot returns true, No to the
// question ends the program, a reboot ends it by handing over to the reboot
// program. False when the switch must be left.
bool reboot_decision(Starter& s, common::Trap& trap, std::string_view source, std::string_view target);

}  // namespace starter
