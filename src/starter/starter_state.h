// The starter's one shared record, filled by the start-up and read and set by the
// selection screen, the password gate and the switch; and the context of one run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/password_form.h"
#include "common/runtime.h"
#include "common/text.h"
#include "dos/dir_lock.h"

namespace starter {

using common::above_blank;
using common::is_blank;

struct StarterState {
  std::string win_path;       // SWDWINPATH, ending in a backslash
  std::string swd_path;       // SWDPATH, ending in a backslash
  std::string data_path;      // SWDDATAPATH ending in a backslash, else swd_path
  std::string settings_path;  // data_path + "KTOSWD.INI"
  std::string user;           // SWDUSER, recorded as Last_User
  bool compress_configs = false;
  std::string pkzip_path;     // prefix of the archiver program names
  std::array<std::int16_t, 100> active{};
  bool show_unused = true;
  std::int16_t current_config = -1;
  std::int16_t page = 0;
  std::int16_t page_first = 0;
  std::int16_t selected_config = 0;
  std::string selected_text;
  bool save_request = false;
  bool restore_current = false;
  bool strip_groups = false;
  bool from_command = false;  // the run has a command string: no selection screen
  // Selection screen.
  int highlight_color = forms::kYellow;
  bool shift_down = false;
  // Password dialog.
  std::string password_text;
  bool password_ok = false;
  std::string entered_password;
  std::int16_t password_tries = 0;
  // The fixed base and bias of the stored password form (SWDPWDBASE, SWDPWDBIAS).
  common::PasswordKey password_key;
};

class Ktomain;
class Opening;
class Pwd;

// One run of the starter: the runtime, the record and the three forms.
struct Starter {
  explicit Starter(common::Runtime& rt);
  ~Starter();
  common::Runtime& rt;
  StarterState state;
  std::unique_ptr<Opening> opening;
  std::unique_ptr<Ktomain> ktomain;
  std::unique_ptr<Pwd> pwd;
  // The lock on the data directory, held from start-up to the program's end.
  std::optional<dos::DirLock> run_lock;
};

}  // namespace starter
