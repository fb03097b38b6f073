// The splash form Opening: the starter's title screen, shown (modeless) by the
// start-up while it reads the configuration entries and unloaded when the
// selection form has loaded or when the program ends. It takes no input.
#pragma once

#include "forms/form.h"
#include "starter/starter_state.h"

namespace starter {

class Opening : public forms::Form {
 public:
  explicit Opening(Starter& s);

 protected:
  void design() override;
  // opening_form_load: places the form under "CENTER" and sets its texts; a step
  // that fails is passed over without a message.
  void on_load() override;

 private:
  Starter& s_;
};

}  // namespace starter
