#include "starter/starter_state.h"

#include "starter/ktomain.h"
#include "starter/opening.h"
#include "starter/pwd.h"

namespace starter {

bool is_blank(std::string_view text) {
  static const std::string blanks(255, ' ');
  // char_traits<char> compares bytes as unsigned values.
  return !(text > std::string_view(blanks));
}

Starter::Starter(common::Runtime& rt)
    : rt(rt),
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
