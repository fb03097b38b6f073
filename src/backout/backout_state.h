// One run of the back-out utility: the runtime it works in, the two paths its
// start-up settles, and its one form. Constructing it makes the shared end
// routine unload that form; destroying it undoes that.
#pragma once

#include <memory>
#include <string>

#include "common/runtime.h"

namespace backout {

class Bc;

struct Backout {
  explicit Backout(common::Runtime& rt);
  ~Backout();
  Backout(const Backout&) = delete;
  Backout& operator=(const Backout&) = delete;

  common::Runtime& rt;
  std::string tweakpad_path;  // the command line, ending in a backslash once accepted
  std::string settings_path;  // tweakpad_path + "TWPD.INI": every settings access uses it
  // The Swapdesk data directory the environment names (SWDDATAPATH, else
  // SWDPATH), ending in a backslash; empty where it names none. A back-out waits
  // for a switch working there, which would otherwise save or replace the files
  // it puts back.
  std::string swapdesk_dir;
  // Set while the end routine unloads the form: the form's Unload then leaves the
  // end to that routine, so the program ends with the status it was given.
  bool ending = false;
  std::unique_ptr<Bc> bc;
};

}  // namespace backout
