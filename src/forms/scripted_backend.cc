/*
 * Feeds queued events to the forms in order and turns the last presented screen into text that
 * tests can compare.
 */
#include "forms/scripted_backend.h"

#include "dos/cp850.h"

namespace forms {

void ScriptedBackend::type(std::string_view text) {
  for (char c : text) push(Event::character(static_cast<unsigned char>(c)));
}

Event ScriptedBackend::next_event() {
  if (events_.empty()) throw ScriptExhausted();
  Event event = events_.front();
  events_.pop_front();
  return event;
}

std::vector<std::string> ScriptedBackend::snapshot() const {
  std::vector<std::string> lines;
  for (int row = 0; row < kScreenHeight; ++row) {
    std::string text = screen_.row_text(row);
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    lines.push_back(dos::to_utf8(text));
  }
  return lines;
}

std::string ScriptedBackend::snapshot_text() const {
  const std::vector<std::string> lines = snapshot();
  // front() is valid because snapshot() gives a line for every row, blank ones too.
  std::string out = lines.front();
  for (std::size_t i = 1; i < lines.size(); ++i) out += "\n" + lines[i];
  return out;
}

}  // namespace forms
