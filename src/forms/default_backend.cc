#include <unistd.h>

#include <iostream>

#include "forms/line_backend.h"
#include "forms/terminal_backend.h"

namespace forms {

std::unique_ptr<Backend> make_default_backend() {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    if (auto terminal = make_terminal_backend()) return terminal;
  }
  return std::make_unique<LineBackend>(std::cin, std::cout, std::cerr);
}

}  // namespace forms
