// The backend of the tests: events come from a queue the test fills, and the
// screen is kept for snapshots. When a form waits for an event and the queue is
// empty, next_event throws ScriptExhausted, so a test fails with a message instead
// of hanging. Beeps and suspends are counted.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "forms/backend.h"

namespace forms {

class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted() : std::runtime_error("scripted backend: no more events queued") {}
};

class ScriptedBackend : public Backend {
 public:
  // Queues typing: every character of `text` as its key; "\r" is Enter, "\t" Tab,
  // "\x1b" Esc, "\b" Backspace.
  void type(std::string_view text);
  void push(const Event& event) { events_.push_back(event); }
  std::size_t pending() const { return events_.size(); }

  // The last presented screen as 25 lines of UTF-8, trailing blanks cut.
  std::vector<std::string> snapshot() const;
  std::string snapshot_text() const;  // the 25 lines joined with "\n"
  const ScreenBuffer& screen() const { return screen_; }
  bool busy() const { return busy_; }
  int beeps() const { return beeps_; }
  int suspends() const { return suspends_; }

  void present(const ScreenBuffer& screen, bool busy) override { screen_ = screen; busy_ = busy; }
  Event next_event() override;
  void beep() override { ++beeps_; }
  void suspend() override { ++suspends_; }
  void resume() override {}

 private:
  std::deque<Event> events_;
  ScreenBuffer screen_;
  bool busy_ = false;
  int beeps_ = 0, suspends_ = 0;
};

}  // namespace forms
