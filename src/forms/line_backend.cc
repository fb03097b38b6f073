#include "forms/line_backend.h"

#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "dos/cp850.h"
#include "forms/echo_off.h"

namespace forms {

Event LineBackend::next_event() { throw std::logic_error("line mode has no key events"); }

void LineBackend::suspend() {
  out_.flush();
  err_.flush();
}

std::optional<std::string> LineBackend::read_line(std::string_view prompt, bool secret) {
  out_.flush();
  if (prompts_) err_ << dos::to_utf8(prompt);
  err_.flush();
  std::string line;
  bool read = false;
  {
    const std::optional<EchoOff> quiet = secret ? std::optional<EchoOff>(std::in_place, input_terminal_) : std::nullopt;
    read = static_cast<bool>(std::getline(in_, line));
    // The Enter that ends the line was not echoed either.
    if (quiet && quiet->quiet()) err_ << '\n' << std::flush;
  }
  if (!read) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return dos::from_utf8(line);
}

// Texts of settings files reach the streams, which may be a terminal: their
// control characters (an escape sequence in a description) are written as \xNN.
void LineBackend::write_out(std::string_view text) { out_ << dos::to_utf8(dos::printable(text, "\n\t")); }

void LineBackend::write_err(std::string_view text) {
  err_ << dos::to_utf8(dos::printable(text, "\n\t")) << std::flush;
}

}  // namespace forms
