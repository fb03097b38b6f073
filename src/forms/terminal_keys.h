// Key decoding for the ncurses terminal, apart from ncurses' input so that it can
// be tested on its own. Three kinds of input become Events with PC virtual key
// codes: ncurses function keys (KEY_*), typed characters (Unicode, converted to
// code page 850), and the escape sequences ncurses hands on undecoded: Alt with a
// key (ESC and the key), and keys with modifiers in the xterm forms
// "CSI 27;m;k~" (modifyOtherKeys), "CSI k;m u" and "CSI 1;m A" (cursor keys).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "forms/backend.h"

namespace forms {

// An ncurses function key, or nothing for a key the PC keyboard has no code for.
std::optional<Event> decode_function_key(int key);

// An extended ncurses key by its terminfo name ("kUP" Shift+Up, "kLFT5"
// Ctrl+Left: the digit is the xterm modifier, 2 when missing); nothing for others.
std::optional<Event> decode_key_name(std::string_view name);

// A typed character; nothing for one without a code page 850 form.
std::optional<Event> decode_character(wchar_t ch);

// Gathers typed characters from the terminal's bytes, in UTF-8. A byte that
// neither starts nor continues a character is dropped, and so are the bytes of
// a character it cuts short or one that is not a character (an overlong form, a
// surrogate), so that a stray byte never holds up the keys after it.
class Utf8Input {
 public:
  // The character that `byte` completes, if any.
  std::optional<wchar_t> add(unsigned char byte);

 private:
  std::optional<wchar_t> take();

  std::string pending_;       // the bytes of the character begun
  std::size_t expected_ = 0;  // how many it takes
};

// True when `rest`, what followed an ESC so far, is a whole sequence, so that
// reading can stop before the escape delay is over.
bool escape_complete(std::wstring_view rest);

// What followed an ESC: nothing is Esc itself, one character is Alt with that
// key, "[..." and "O..." are control sequences. Nothing for a sequence without a
// PC key.
std::optional<Event> decode_escape(std::wstring_view rest);

}  // namespace forms
