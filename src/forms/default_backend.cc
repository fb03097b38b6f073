#include <unistd.h>

#include <iostream>

#include "forms/line_backend.h"
#include "forms/terminal_backend.h"

namespace forms {

std::unique_ptr<Backend> make_default_backend() {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    if (auto terminal = make_terminal_backend()) return terminal;
  }
  // Input from a file or pipe watched on a terminal, or typed on a terminal the
  // screen cannot be drawn on: the prompts show what each line answers. A
  // standard error that is not a terminal gets no prompts.
  const bool prompts = isatty(STDERR_FILENO);
  return std::make_unique<LineBackend>(std::cin, std::cout, std::cerr, prompts,
                                       isatty(STDIN_FILENO) ? STDIN_FILENO : -1);
}

}  // namespace forms
