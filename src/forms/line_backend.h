// Line mode, for when standard input and output are not both terminals: nothing
// is drawn; forms and message boxes read lines from `in` and write to `out` and
// `err` (code page 850 texts are written as UTF-8). With `prompts` (standard
// error is a terminal, standard input is not) each read first writes its prompt
// to `err`; without, `err` carries only what the program reports.
#pragma once

#include <iosfwd>

#include "forms/backend.h"

namespace forms {

class LineBackend : public Backend {
 public:
  LineBackend(std::istream& in, std::ostream& out, std::ostream& err, bool prompts = false)
      : in_(in), out_(out), err_(err), prompts_(prompts) {}
  bool line_mode() const override { return true; }
  void present(const ScreenBuffer&, bool) override {}
  Event next_event() override;  // never used in line mode: throws
  void beep() override {}
  void suspend() override;      // flushes the streams
  void resume() override {}
  std::optional<std::string> read_line(std::string_view prompt) override;
  void write_out(std::string_view text) override;
  void write_err(std::string_view text) override;

 private:
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  bool prompts_;
};

}  // namespace forms
