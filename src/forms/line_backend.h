// Line mode, for when standard input and output are not both terminals, or the
// terminal cannot have the screen drawn on it: nothing is drawn; forms and
// message boxes read lines from `in` and write to `out` and `err` (code page 850
// texts are written as UTF-8). With `prompts` (standard error is a terminal)
// each read first writes its prompt to `err`; without, `err` carries only what
// the program reports. Where `in` reads from a terminal (`input_terminal`, its
// descriptor), a secret line is read with the terminal's echo off.
#pragma once

#include <iosfwd>

#include "forms/backend.h"

namespace forms {

class LineBackend : public Backend {
 public:
  LineBackend(std::istream& in, std::ostream& out, std::ostream& err, bool prompts = false,
              int input_terminal = -1)
      : in_(in), out_(out), err_(err), prompts_(prompts), input_terminal_(input_terminal) {}
  bool line_mode() const override { return true; }
  void present(const ScreenBuffer&, bool) override {}
  Event next_event() override;  // never used in line mode: throws
  void beep() override {}
  void suspend() override;      // flushes the streams
  void resume() override {}
  std::optional<std::string> read_line(std::string_view prompt, bool secret) override;
  void write_out(std::string_view text) override;
  void write_err(std::string_view text) override;

 private:
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  bool prompts_;
  int input_terminal_;
};

}  // namespace forms
