// The 80 by 25 text screen as cells: a code page 850 character with a text and a
// background colour from the 16-colour PC palette (Color: 0 to 7 the dark colours,
// 8 to 15 their bright forms).
// Frames are drawn with the code page 850 line characters (0xDA 0xC4 0xBF 0xB3
// 0xC0 0xD9 single, 0xC9 0xCD 0xBB 0xBA 0xC8 0xBC double).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace forms {

constexpr int kScreenWidth = 80;
constexpr int kScreenHeight = 25;

// The colours of the 16-colour PC palette, by their numbers.
enum Color {
  kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5, kBrown = 6, kWhite = 7,
  kGrey = 8, kLightBlue = 9, kLightGreen = 10, kLightCyan = 11, kLightRed = 12, kLightMagenta = 13,
  kYellow = 14, kBrightWhite = 15,
};

struct Cell {
  unsigned char ch = ' ';
  unsigned char fg = kWhite;
  unsigned char bg = kBlack;
  bool operator==(const Cell&) const = default;
};

class ScreenBuffer {
 public:
  void clear();  // blanks, white on black
  bool is_clear() const;  // as clear() leaves it
  // Writes text from (row, col) on; cells outside the screen are passed over.
  void put(int row, int col, std::string_view text, int fg, int bg);
  void fill(int row, int col, int height, int width, int fg, int bg, unsigned char ch = ' ');
  // A single-line frame around the rectangle (its outer cells).
  void frame(int row, int col, int height, int width, int fg, int bg, bool double_line = false);
  const Cell& at(int row, int col) const { return cells_[row][col]; }
  // The characters of one row, code page 850, trailing blanks kept.
  std::string row_text(int row) const;

 private:
  std::array<std::array<Cell, kScreenWidth>, kScreenHeight> cells_{};
};

}  // namespace forms
