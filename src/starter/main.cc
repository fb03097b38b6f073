#include "starter/main.h"

#include <algorithm>

#include "common/catalog.h"
#include "common/ini.h"
#include "common/run_lock.h"
#include "common/swd_environment.h"
#include "common/text.h"
#include "dos/cp850.h"
#include "dos/process.h"
#include "starter/data_dir.h"
#include "starter/ktomain.h"
#include "starter/opening.h"
#include "starter/password.h"
#include "starter/switch.h"

namespace starter {

namespace catalog = common::catalog;

namespace {

[[noreturn]] void refuse(Starter& s, const std::string& message) {
  s.rt.ui.msgbox(message, forms::kOkOnly);
  common::ktomod1_end_program(s.rt, 1);
}

// A directory variable that must be set and name a directory holding at least
// one ordinary file; a path that cannot be searched at all (no such drive) fails
// the check too. `what` is "Windows" or "SWD" in the messages.
std::string checked_dir(Starter& s, const common::Variable& variable, std::string_view what) {
  const std::string& value = variable.value;
  const std::string var(variable.name);
  if (value.empty()) {
    refuse(s, var + " not SET.  You must issue a SET " + var + "=????, where ???? is the path for " +
                  std::string(what) + ", including drive.");
  }
  const std::string path = common::with_backslash(value);
  bool valid = false;
  common::ignore_errors([&] { valid = s.rt.fs.has_ordinary_file(path); });
  if (!valid) {
    refuse(s, var + ": " + path + ", not valid.  You must specify the path for " + std::string(what) +
                  ", including drive.");
  }
  // Made full at once: the run changes its current directory, which would
  // move a path given relative to it.
  return common::with_backslash(s.rt.fs.full_path(path));
}

// SWDPWDBASE or SWDPWDBIAS: unset or empty keeps the default.
int password_constant(Starter& s, const common::Variable& variable, int fallback) {
  const std::optional<int> parsed = common::password_constant(variable, fallback);
  if (!parsed) {
    refuse(s, std::string(variable.name) + ": " + variable.value +
                  ", not valid.  It must be a whole number from 0 to 255.");
  }
  return *parsed;
}

[[noreturn]] void improper(Starter& s, const std::string& command) {
  refuse(s, "Improper command string (" + command + ") passed to DSWSTRT, processing stopped.");
}

std::string refused_restore(const std::string& n, std::string_view why) {
  return "Unable to do a Restore as configuration " + n + " is " + std::string(why) + ", processing stopped.";
}

// The number of a command: read after the first character, leading blanks
// skipped, up to the first character that cannot continue a number ("/1 2P" is
// 1: a settings value's reading would pass over the blank), rounded with halves
// to even; -1 (out of range) when it does not fit in 16 bits.
int command_number(std::string_view command) {
  constexpr std::string_view kBlanks = " \t\n";
  std::string_view text = command.substr(1);
  text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
  text = text.substr(0, text.find_first_of(kBlanks));
  const double value = common::round_half_even(common::read_number(text));
  if (!(value >= -32768 && value <= 32767)) return -1;
  return static_cast<int>(value);
}

// No configuration is active: nothing to select. The screen stays silent; without
// a terminal a script learns why it got nothing.
[[noreturn]] void end_without_configuration(Starter& s) {
  if (s.rt.ui.line_mode()) {
    s.rt.ui.write_err("DSWSTRT: no configuration is active in " + s.state.settings_path + "\n");
  }
  common::ktomod1_end_program(s.rt, 1);
}

std::int16_t read_setup_val(Starter& s, std::string_view key, std::int16_t default_value) {
  return common::ini_getini_val(s.rt, catalog::kSetupSection, key, default_value, s.state.settings_path);
}

// Dispatches a command string of two characters or more.
void run_command(Starter& s, common::Trap& trap, const std::string& command) {
  StarterState& st = s.state;
  bool skip_password = false;
  st.from_command = true;
  if (!trap.step(20, [&] {
        const int number = command_number(command);
        switch (command.back()) {
          case 'S':
            st.save_request = true;
            skip_password = true;
            st.selected_config = static_cast<std::int16_t>(number);
            break;
          case 'R':
            st.restore_current = true;
            st.selected_config = st.current_config;
            break;
          case 'P':
            skip_password = true;
            st.selected_config = static_cast<std::int16_t>(number);
            break;
          default:
            st.selected_config = static_cast<std::int16_t>(number);
        }
      }))
    return;
  if (!trap.step(21, [&] {
        if (st.selected_config < 0 || st.selected_config > 99) improper(s, command);
      }))
    return;
  if (!trap.step(22, [&] {
        if (st.selected_config == st.current_config && !st.save_request && !st.restore_current)
          common::ktomod1_end_program(s.rt);
      }))
    return;
  if (!trap.step(23, [&] { st.selected_text = std::to_string(st.selected_config); })) return;
  if (!trap.step(24, [&] {
        if (read_setup_val(s, catalog::active_key(st.selected_text), catalog::kActiveDefault) == 0)
          refuse(s, refused_restore(st.selected_text,
                                    "not an Active configuration entry.  Use VOZIZED to make it active "
                                    "configuration"));
      }))
    return;
  if (!trap.step(25, [&] {
        if (read_setup_val(s, catalog::osgi_key(st.selected_text), catalog::kOsgiDefault) == 1)
          refuse(s, refused_restore(st.selected_text,
                                    "a Reload Groups only.  This configuration can only be restored from "
                                    "Windows (ZADADOR or VOROVAZO)"));
      }))
    return;
  if (!trap.step(26, [&] { s.ktomain->show(); })) return;
  if (!trap.step(27, [&] {
        if (skip_password || st.restore_current) {
          ktomod1_process_selection(s);
        } else {
          ktomod1_get_password(s);
        }
      }))
    return;
  // The switch ends the program itself; here the password was not given, or the
  // switch gave up after an error.
  trap.step(28, [&] { common::ktomod1_end_program(s.rt, 1); });
}

}  // namespace

void main_main(Starter& s, const dos::Environment& env, std::string_view command_tail) {
  StarterState& st = s.state;
  common::Runtime& rt = s.rt;
  common::Trap trap(rt, "main_main");
  const common::SwdEnvironment vars = common::read_swd_environment(env);
  if (!trap.step(2, [&] { st.win_path = checked_dir(s, vars.win_path, "Windows"); })) return;
  if (!trap.step(3, [&] { st.swd_path = checked_dir(s, vars.swd_path, "SWD"); })) return;
  if (!trap.step(4, [&] {
        st.password_key.base = password_constant(s, vars.password_base, st.password_key.base);
        st.password_key.bias = password_constant(s, vars.password_bias, st.password_key.bias);
      }))
    return;
  if (!trap.step(5, [&] {
        const std::string& data = vars.data_path.value;
        if (data.empty()) {
          st.data_path = st.swd_path;
        } else {
          st.data_path = ktomod1_make_data_dir(s, data);
        }
        st.settings_path = st.data_path + std::string(catalog::kSettingsFile);
        rt.position_file = st.settings_path;
        rt.position_section = catalog::kSetupSection;
        // One run at a time works on a data directory, for the whole run.
        s.run_lock.emplace(common::take_run_lock(rt, st.data_path));
      }))
    return;
  // Settings that cannot be read would read as defaults: no configuration
  // active, or a switch acting on the wrong values.
  common::require_readable(rt, st.settings_path);
  bool same_user = false;
  if (!trap.step(6, [&] {
        const std::string& user = vars.user.value;
        const std::string user_file = st.win_path + std::string(catalog::kUserFile);
        same_user = common::ini_getini_str(rt, catalog::kUserSection, catalog::kLastUser, user_file) == user;
        common::ini_writeini_val(rt, catalog::kUserSection, catalog::kLastUser, user, user_file);
        st.user = user;
      }))
    return;
  if (!trap.step(7, [&] {
        st.compress_configs = read_setup_val(s, catalog::kCompressConfigs, catalog::kCompressConfigsDefault) != 0;
        st.pkzip_path = common::ini_getini_str(rt, catalog::kSetupSection, catalog::kPkzipPath, st.settings_path);
      }))
    return;
  // A switch that a run cut off is completed before anything reads or saves a
  // configuration.
  if (!ktomod1_complete_switch(s)) common::ktomod1_end_program(rt, 1);
  if (!trap.step(8, [&] { s.opening->show(); })) return;
  int sum = 0;
  for (int n = 0; n < 100; ++n) {
    if (!trap.step(9, [&] {
          st.active[n] = read_setup_val(s, catalog::active_key(n), catalog::kActiveDefault);
          sum += st.active[n];
        }))
      return;
  }
  if (!trap.step(10, [&] {
        if (sum >= 0) end_without_configuration(s);
      }))
    return;
  if (!trap.step(11, [&] { st.current_config = read_setup_val(s, catalog::kSwdCurrent, catalog::kSwdCurrentDefault); }))
    return;
  if (!trap.step(12, [&] {
        // A number outside 0 to 99 names no configuration.
        if (st.current_config >= 0 && st.current_config <= 99 && same_user) {
          st.page = static_cast<std::int16_t>(st.current_config / 10);
        } else {
          st.page = 0;
          st.current_config = -1;
        }
        st.page_first = static_cast<std::int16_t>(st.page * 10);
      }))
    return;
  if (!trap.step(13, [&] {
        st.save_request = false;
        st.restore_current = false;
      }))
    return;
  const std::string command = dos::command_text(command_tail);
  if (command.empty()) {
    if (!trap.step(14, [&] { s.ktomain->show(); })) return;
    trap.step(15, [&] {
      if (st.current_config != -1) s.ktomain->row(st.current_config % 10).set_focus();
    });
    return;
  }
  if (command.size() == 1) {
    trap.step(16, [&] { improper(s, command); });
    return;
  }
  run_command(s, trap, command);
}

common::ProgramEnd run_starter(Starter& s, const dos::Environment& env, std::string_view command_tail) {
  try {
    try {
      main_main(s, env, command_tail);
      s.rt.ui.run();
      common::ktomod1_end_program(s.rt);
    } catch (const forms::InputEnded&) {
      // The terminal is gone: the run ends as any other, with status 1.
      common::ktomod1_end_program(s.rt, 1);
    }
  } catch (const common::ProgramEnd& end) {
    // The run is over: the next one may begin, also before a hand-over.
    s.run_lock.reset();
    return end;
  }
}

}  // namespace starter
