/*
 * Draws text, filled rectangles and frames into the cell grid, with put() as the one place that
 * writes coloured characters and clips them, so fill() and frame() may reach past the edges.
 */
#include "forms/screen.h"

#include <algorithm>

namespace forms {

void ScreenBuffer::clear() {
  for (auto& row : cells_) row.fill(Cell{});
}

bool ScreenBuffer::is_clear() const {
  return std::all_of(cells_.begin(), cells_.end(), [](const auto& row) {
    return std::all_of(row.begin(), row.end(), [](const Cell& cell) { return cell == Cell{}; });
  });
}

void ScreenBuffer::put(int row, int col, std::string_view text, int fg, int bg) {
  if (row < 0 || row >= kScreenHeight) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int c = col + static_cast<int>(i);
    // Skips the cell rather than stopping, since text that starts left of the screen can still run
    // into it: "abcd" at column -2 shows "cd".
    if (c < 0 || c >= kScreenWidth) continue;
    cells_[row][c] = Cell{static_cast<unsigned char>(text[i]), static_cast<unsigned char>(fg),
                          static_cast<unsigned char>(bg)};
  }
}

void ScreenBuffer::fill(int row, int col, int height, int width, int fg, int bg, unsigned char ch) {
  // A negative width would turn into a huge string length. A height of zero or less needs no test,
  // as the loop then does not run.
  if (width <= 0) return;
  const std::string line(width, static_cast<char>(ch));
  for (int r = row; r < row + height; ++r) put(r, col, line, fg, bg);
}

void ScreenBuffer::frame(int row, int col, int height, int width, int fg, int bg, bool double_line) {
  // Below 2 by 2 there is no room for four corners, and width - 2 would go negative.
  if (height < 2 || width < 2) return;
  // Corners top-left, top-right, bottom-left, bottom-right, then horizontal and vertical.
  const char* lines = double_line ? "\xC9\xBB\xC8\xBC\xCD\xBA" : "\xDA\xBF\xC0\xD9\xC4\xB3";
  const std::string horizontal(width - 2, lines[4]);
  put(row, col, std::string(1, lines[0]) + horizontal + lines[1], fg, bg);
  put(row + height - 1, col, std::string(1, lines[2]) + horizontal + lines[3], fg, bg);
  for (int r = row + 1; r < row + height - 1; ++r) {
    put(r, col, std::string(1, lines[5]), fg, bg);
    put(r, col + width - 1, std::string(1, lines[5]), fg, bg);
  }
}

// The row must be 0 to 24; unlike in put(), it is not checked.
std::string ScreenBuffer::row_text(int row) const {
  std::string text(kScreenWidth, ' ');
  std::transform(cells_[row].begin(), cells_[row].end(), text.begin(),
                 [](const Cell& cell) { return static_cast<char>(cell.ch); });
  return text;
}

}  // namespace forms
