#include "forms/backend.h"

namespace forms {

Event Event::character(unsigned char ch, int shift) {
  int key_code = 0;  // punctuation and accented letters have no key code of their own here
  if (ch >= 'a' && ch <= 'z') {
    key_code = ch - 'a' + 'A';
  } else if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) {
    key_code = ch;
  } else if (ch == kKeyBack || ch == kKeyTab || ch == kKeyReturn || ch == kKeyEscape || ch == kKeySpace) {
    key_code = ch;
  }
  return key(key_code, ch, shift);
}

}  // namespace forms
