/*
 * Restores a form to its stored position and stores that position again, one settings key per
 * coordinate. Restoring reads left, then top, corrects both and only then moves the form; a trap
 * step that returns false ends the method there. Reading and writing build their keys with the
 * same catalog functions, so a position is found again under the same form name.
 */
#include "common/moveform.h"

#include <algorithm>
#include <string>

#include "common/catalog.h"
#include "common/ini.h"
#include "common/ktomod1.h"
#include "forms/ui.h"

namespace common {

namespace {

// The start of a form of `size` cells centred in `screen` cells, halves to even.
int centred(int screen, int size) { return static_cast<int>(round_half_even((screen - size) / 2.0)); }

bool on_screen(int value, int screen) { return value >= 0 && value <= screen; }

// A start that keeps a form of `size` cells whole on `screen` cells, as far as it fits.
int within(int start, int screen, int size) { return std::max(0, std::min(start, screen - size)); }

}  // namespace

void moveform_moveform_pos(Runtime& rt, forms::Form& form, std::string_view form_name) {
  Trap trap(rt, "moveform_moveform_pos");
  int left = catalog::kPositionDefault;
  int top = catalog::kPositionDefault;
  const auto read = [&](int& value, const std::string& key) {
    value = ini_getini_val(rt, rt.position_section, key, catalog::kPositionDefault, rt.position_file);
  };
  if (!trap.step(1, [&] { read(left, catalog::left_key(form_name)); })) return;
  if (!trap.step(2, [&] { read(top, catalog::top_key(form_name)); })) return;
  const auto place = [&] {
    const int width = rt.ui.screen_width();
    const int height = rt.ui.screen_height();
    // One value off the screen discards the other as well: a stored 5, 26 on 80 by 25 cells
    // centres both axes.
    if (!on_screen(left, width) || !on_screen(top, height)) {
      left = centred(width, form.width);
      top = centred(height, form.height);
    }
    // Needed after centring too: a form wider than the screen gets a negative start there, which
    // becomes 0.
    left = within(left, width, form.width);
    top = within(top, height, form.height);
  };
  if (!trap.step(3, place)) return;
  trap.step(4, [&] { form.move(left, top); });
}

void moveform_writeform_pos(Runtime& rt, forms::Form& form, std::string_view form_name) {
  Trap trap(rt, "moveform_writeform_pos");
  // Returning before the first write leaves an earlier stored position in the file.
  if (form.window_state != 0) return;
  const auto write = [&](const std::string& key, int value) {
    ini_writeini_val(rt, rt.position_section, key, std::to_string(value), rt.position_file);
  };
  if (!trap.step(1, [&] { write(catalog::left_key(form_name), form.left); })) return;
  trap.step(2, [&] { write(catalog::top_key(form_name), form.top); });
}

}  // namespace common
