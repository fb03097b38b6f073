// The status display of a switch: turns the loaded and shown selection form into
// a progress display by hiding its rows, page buttons and Exit and showing the
// heading Label6 and the file lines Label4 and Label5, which the copies write.
// The display is never turned back; a second call only replaces the heading.
#pragma once

#include <string_view>

#include "starter/starter_state.h"

namespace starter {

inline constexpr std::string_view kSavingHeading = "Saving Windows Configuration";
inline constexpr std::string_view kRestoringHeading = "Restoring Windows Configuration";

// Shows the status display with `heading` and redraws the form at once.
void status_showstatusdialog(Starter& s, std::string_view heading);

}  // namespace starter
