/*
 * Switches the selection form to a progress display control by control under one trap; a step that
 * returns false leaves the remaining controls as they were.
 */
#include "starter/status.h"

#include "common/ktomod1.h"
#include "starter/ktomain.h"

namespace starter {

void status_showstatusdialog(Starter& s, std::string_view heading) {
  Ktomain& form = *s.ktomain;
  common::Trap trap(s.rt, "status_showstatusdialog");
  for (int i = 0; i < 10; ++i) {
    if (!trap.step(1, [&] { form.control("Text1", i).visible = false; })) return;
    if (!trap.step(2, [&] { form.control("PageC1", i).visible = false; })) return;
  }
  if (!trap.step(3, [&] { form.control("Command1").visible = false; })) return;
  for (const char* name : {"Label4", "Label5", "Label6"}) {
    if (!trap.step(4, [&] { form.control(name).visible = true; })) return;
  }
  if (!trap.step(5, [&] { form.label("Label6").set_caption(heading); })) return;
  // The result is not needed: no step follows that a false could skip.
  trap.step(6, [&] { form.refresh(); });
}

}  // namespace starter
