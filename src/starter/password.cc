/*
 * Decodes the selected configuration's stored password into the shared StarterState, where the Pwd
 * dialog compares it with the typed one. Without a password the switch runs at once; otherwise
 * password_ok decides after the dialog. A trap step returning false ends the routine early.
 */
#include "starter/password.h"

#include <algorithm>
#include <string>

#include "common/catalog.h"
#include "common/ini.h"
#include "common/ktomod1.h"
#include "common/password_form.h"
#include "dos/error.h"
#include "starter/pwd.h"
#include "starter/switch.h"

namespace starter {

void ktomod1_get_password(Starter& s) {
  StarterState& st = s.state;
  common::Trap trap(s.rt, "ktomod1_get_password");
  std::string stored;
  std::int64_t stored_length = 0;
  if (!trap.step(1, [&] {
        stored = common::ini_getini_str(s.rt, common::catalog::kSetupSection,
                                        common::catalog::pwd_key(st.selected_text), st.settings_path);
        stored_length = s.rt.ini.value_length;
      }))
    return;
  bool none = false;
  if (!trap.step(2, [&] {
        none = is_blank(stored) || stored_length <= 2;
        if (none) ktomod1_process_selection(s);
      }))
    return;
  if (none) return;
  int k = 0;
  if (!trap.step(3, [&] {
        st.password_text.clear();
        k = static_cast<unsigned char>(stored[0]) - st.password_key.base;
      }))
    return;
  // Each character has its own step, so ignoring an error drops only that character.
  for (std::size_t i = 1; i < stored.size(); ++i) {
    if (!trap.step(4, [&] {
          // With base 48 and bias 10, "3NO" gives k = 51 - 48 = 3, and 'N' becomes 78 - 3 - 10 =
          // 65, 'A'.
          const auto decoded = common::unscramble_char(stored[i], k, st.password_key.bias);
          if (!decoded) throw dos::Error(dos::kIllegalFunctionCall);
          st.password_text += *decoded;
        }))
      return;
  }
  if (!trap.step(5, [&] { s.pwd->show_modal(); })) return;
  trap.step(6, [&] {
    if (st.password_ok) ktomod1_process_selection(s);
  });
}

}  // namespace starter
