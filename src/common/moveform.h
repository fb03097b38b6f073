// Form positions kept in the program's settings file (rt.position_file, section
// rt.position_section) under two keys: the form name + "L" and + "T".
#pragma once

#include <string_view>

#include "common/runtime.h"
#include "forms/form.h"

namespace common {

// Moves the form to its stored position when both values are on the screen
// (0 <= L <= width, 0 <= T <= height); otherwise centres it on both axes
// (halves to even). A form that would then stand partly off the screen is moved
// back just far enough to stand on it whole.
void moveform_moveform_pos(Runtime& rt, forms::Form& form, std::string_view form_name);

// Stores the form's position, unless it is minimised or maximised.
void moveform_writeform_pos(Runtime& rt, forms::Form& form, std::string_view form_name);

}  // namespace common
