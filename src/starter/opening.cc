/*
 * Builds the splash as a box with one centred title; on load it is placed and given its texts in
 * three separately guarded steps, so a failed placing still leaves the title set.
 */
#include "starter/opening.h"

#include "common/catalog.h"
#include "common/ktomod1.h"
#include "common/moveform.h"
#include "common/version.h"

namespace starter {

Opening::Opening(Starter& s) : forms::Form(s.rt.ui, "Opening"), s_(s) {}

void Opening::design() {
  top = 7;
  left = 15;
  height = 7;
  width = 54;
  caption.clear();
  auto& title = add<forms::Label>("Label1", -1, 1, 1, 1, 48);
  title.centred = true;
}

void Opening::on_load() {
  common::ignore_errors([&] { common::moveform_moveform_pos(s_.rt, *this, common::catalog::kSplashForm); });
  common::ignore_errors([&] { caption = "Swapdesk"; });
  common::ignore_errors([&] {
    get<forms::Label>("Label1").set_caption(common::version_title("Swapdesk"));
  });
}

}  // namespace starter
