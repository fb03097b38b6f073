// What one run of a program owns and every shared module reaches: the DOS
// services, the forms layer, the settings module's state, and the few things in
// which the starter and the back-out utility differ.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "dos/filesystem.h"
#include "dos/process.h"
#include "forms/ui.h"

namespace common {

// The differences between the two programs in their shared modules.
struct Flavor {
  // Characters a looked-up value keeps (145 in the starter); nothing: any length.
  std::optional<std::size_t> ini_value_limit;
  // The starter's file-error report passes over code 53 silently.
  bool silent_file_not_found = false;
};

Flavor starter_flavor();
Flavor backout_flavor();

struct HeldLines;

// The state of the settings module, read by callers right after a lookup.
struct IniState {
  std::string value_buffer;          // the value of the last lookup (cut to the limit)
  std::int64_t value_length = 0;     // its length as stored in the file
  HeldLines* held = nullptr;         // the file whose updates are held in memory, if any
};

struct Runtime {
  Runtime(dos::FileSystem& file_system, forms::Ui& user_interface, dos::CommandRunner& command_runner,
          Flavor program_flavor)
      : fs(file_system), ui(user_interface), runner(command_runner), flavor(program_flavor) {}

  dos::FileSystem& fs;
  forms::Ui& ui;
  dos::CommandRunner& runner;
  const Flavor flavor;
  IniState ini;

  // Where form positions live: the program's settings file and section.
  std::string position_file;
  std::string position_section;

  // Failures of this run: errors reported to the user (also those passed with
  // Yes, Retry or Ignore), copies that a restore could not make and a denied
  // password. Any of them makes the exit status 1.
  int failures = 0;
  // Set once the run has begun to change the user's files: the end then flushes
  // the drives, last of all, so that a reboot that follows loses nothing.
  bool flush_at_end = false;

  // The program's own first step of the end routine: unload its forms in order.
  std::function<void()> unload_forms;
  // Work that every end of the run must do first, while it is set: run once,
  // before the settings, the forms and the flush.
  std::function<void()> before_end;
};

}  // namespace common
