/*
 * Hooks the form's unloading into the runtime; the hook captures `this`, so destruction clears it.
 */
#include "backout/backout_state.h"

#include "backout/bc.h"

namespace backout {

Backout::Backout(common::Runtime& runtime) : rt(runtime), bc(std::make_unique<Bc>(*this)) {
  rt.unload_forms = [this] {
    // Set before unload(), during which bc_Form_Unload tests it.
    ending = true;
    bc->unload();
  };
}

Backout::~Backout() { rt.unload_forms = nullptr; }

}  // namespace backout
