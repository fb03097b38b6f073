/*
 * Builds the three forms of a run and hooks their unloading into the runtime; the destructor
 * clears the hook, because it captures this object.
 */
#include "starter/starter_state.h"

#include "starter/ktomain.h"
#include "starter/opening.h"
#include "starter/pwd.h"

namespace starter {

Starter::Starter(common::Runtime& runtime)
    : rt(runtime),
      opening(std::make_unique<Opening>(*this)),
      ktomain(std::make_unique<Ktomain>(*this)),
      pwd(std::make_unique<Pwd>(*this)) {
  rt.unload_forms = [this] {
    ktomain->unload_for_end();
    pwd->unload();
    opening->unload();
  };
}

Starter::~Starter() { rt.unload_forms = nullptr; }

}  // namespace starter
