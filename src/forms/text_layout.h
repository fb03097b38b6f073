// How texts are laid out in cells: line breaks, word wrap and access letters.
// A caption breaks at CR LF, LF CR, or a lone CR or LF; a line longer than the
// width breaks at its last blank that fits (the blanks at the break are dropped),
// or inside a word that is longer than the width. Leading blanks are kept. In a
// caption "&" marks the next character as the access letter and "&&" stands for
// one "&".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "forms/screen.h"

namespace forms {

std::vector<std::string> split_lines(std::string_view text);
std::vector<std::string> wrap_line(std::string_view line, int width);
// split_lines, then every line wrapped to `width`.
std::vector<std::string> wrap_text(std::string_view text, int width);

// The caption as shown, without its "&" marks.
std::string plain_caption(std::string_view caption);
// The position of the access letter in plain_caption, or -1.
int access_position(std::string_view caption);
// The access letter in capitals, or 0.
char access_letter(std::string_view caption);
// Writes the caption as shown at (row, col), its access letter in `access_fg`.
void put_caption(ScreenBuffer& screen, int row, int col, std::string_view caption, int fg, int bg, int access_fg);
// The one-line face of a button, "[ Yes ]", and the same written like put_caption.
std::string button_face(std::string_view caption);
void put_button_face(ScreenBuffer& screen, int row, int col, std::string_view caption, int fg, int bg,
                     int access_fg);

}  // namespace forms
