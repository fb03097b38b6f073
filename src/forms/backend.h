// The one interface behind which the forms layer meets the user: the ncurses
// terminal, line mode (no terminal) and the scripted backend of the tests.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "forms/screen.h"

namespace forms {

// Key codes follow the PC keyboard's virtual key codes.
enum KeyCode {
  kKeyBack = 8, kKeyTab = 9, kKeyReturn = 13, kKeyEscape = 27, kKeySpace = 32,
  kKeyPageUp = 33, kKeyPageDown = 34, kKeyEnd = 35, kKeyHome = 36,
  kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40, kKeyDelete = 46,
  // '0'..'9' are 48..57, 'A'..'Z' are 65..90, F1..F12 are 112..123.
  kKeyF1 = 112,
};

// Shift state bits of KeyDown and KeyUp.
enum ShiftBits { kShift = 1, kCtrl = 2, kAlt = 4 };

struct Event {
  enum class Type { Key, Click, Resize, Close };
  Type type = Type::Key;
  int key_code = 0;  // KeyCode, or the capital letter / digit for a character key
  int shift = 0;     // ShiftBits
  int ascii = 0;     // the character (code page 850) the key types; 0 for none
  int row = 0, col = 0;  // screen cell of a Click

  static Event key(int key_code, int ascii, int shift = 0) { return {Type::Key, key_code, shift, ascii, 0, 0}; }
  static Event character(unsigned char ch, int shift = 0);  // a typing key
  static Event click(int row, int col) { return {Type::Click, 0, 0, 0, row, col}; }
};

// What next_event throws when the input has ended for good (the terminal was
// closed while hangups are ignored): the program ends as at the end of input.
struct InputEnded : std::runtime_error {
  InputEnded() : std::runtime_error("terminal: no more input") {}
};

class Backend {
 public:
  virtual ~Backend() = default;

  // True when there is no terminal: nothing is drawn and the forms talk in lines.
  virtual bool line_mode() const { return false; }

  // Shows the screen. `busy` is true while the mouse pointer is the busy shape.
  virtual void present(const ScreenBuffer& screen, bool busy) = 0;
  // The next user event; blocks. A backend that can give no more events throws
  // (InputEnded where its input ended).
  virtual Event next_event() = 0;
  virtual void beep() = 0;
  // Hands the terminal to a child program and takes it back afterwards.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // Gives the terminal back to the host for good (before exec or exit).
  virtual void shutdown() {}

  // Line mode only: a line of standard input (without its end), nothing at its
  // end; `prompt` names the answers the line may give and is shown only where a
  // user can see it (empty: none); a `secret` line (a password) is not shown as
  // it is typed. And text for standard output and standard error.
  virtual std::optional<std::string> read_line(std::string_view prompt, bool secret = false) {
    (void)prompt;
    (void)secret;
    return std::nullopt;
  }
  virtual void write_out(std::string_view) {}
  virtual void write_err(std::string_view) {}
};

}  // namespace forms
