/*
 * Breaks text into lines that fit a width and draws captions with their access letter picked out.
 * wrap_text runs split_lines and then wrap_line on each line. The caption functions read the "&"
 * marks by the same rule in plain_caption and access_position, so that a position found by one is
 * valid in the text made by the other; a change to the rule must be made in both.
 */
#include "forms/text_layout.h"

#include "dos/cp850.h"

namespace forms {

std::vector<std::string> split_lines(std::string_view text) {
  // There is at least one line from the start: empty text gives one empty line, and a break at the
  // end leaves an empty last line.
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      lines.back() += c;
      continue;
    }
    // A CR LF or LF CR pair is one break.
    if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c) ++i;
    lines.emplace_back();
  }
  return lines;
}

std::vector<std::string> wrap_line(std::string_view line, int width) {
  std::vector<std::string> out;
  // A width of zero or less yields no lines at all; the loop below could not shorten the line with
  // it.
  if (width <= 0) return out;
  const auto w = static_cast<std::size_t>(width);
  while (line.size() > w) {
    // The search includes the position just past the width, so a word that exactly fills it stays
    // whole: "ab cd" at width 2 breaks at the blank at 2 into "ab" and "cd".
    std::size_t cut = line.rfind(' ', w);
    std::size_t end = cut;
    while (end != std::string_view::npos && end > 0 && line[end - 1] == ' ') --end;
    // end == 0 means only blanks come before the break. Breaking there would give an empty line,
    // so the cut is made at the full width and the leading blanks stay.
    if (cut == std::string_view::npos || end == 0) {
      cut = end = w;  // no blank to break at after some text: break inside the word
    }
    out.emplace_back(line.substr(0, end));
    line.remove_prefix(cut);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  }
  out.emplace_back(line);
  return out;
}

std::vector<std::string> wrap_text(std::string_view text, int width) {
  std::vector<std::string> out;
  for (const std::string& line : split_lines(text)) {
    for (std::string& part : wrap_line(line, width)) out.push_back(std::move(part));
  }
  return out;
}

std::string plain_caption(std::string_view caption) {
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    // The character after the mark is copied unseen, so "&&" gives one "&"; a mark at the very end
    // has nothing to mark and is shown itself.
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    out += caption[i];
  }
  return out;
}

int access_position(std::string_view caption) {
  // Counts cells shown, not characters read: in "A&&B&C" the pair takes one cell, so the access
  // letter C is at 3.
  int shown = 0;
  for (std::size_t i = 0; i < caption.size(); ++i, ++shown) {
    if (caption[i] != '&' || i + 1 >= caption.size()) continue;
    ++i;
    if (caption[i] != '&') return shown;
  }
  return -1;
}

char access_letter(std::string_view caption) {
  const int pos = access_position(caption);
  return pos < 0 ? 0 : dos::upper(plain_caption(caption)[pos]);
}

void put_caption(ScreenBuffer& screen, int row, int col, std::string_view caption, int fg, int bg, int access_fg) {
  const std::string shown = plain_caption(caption);
  screen.put(row, col, shown, fg, bg);
  const int access = access_position(caption);
  // The letter is written over the caption already on the screen, changing only its colour.
  if (access >= 0) screen.put(row, col + access, shown.substr(access, 1), access_fg, bg);
}

std::string button_face(std::string_view caption) { return "[ " + plain_caption(caption) + " ]"; }

void put_button_face(ScreenBuffer& screen, int row, int col, std::string_view caption, int fg, int bg,
                     int access_fg) {
  screen.put(row, col, button_face(caption), fg, bg);
  // Skips the "[ " of the face, so the caption lands exactly on its own copy and only the access
  // letter changes.
  put_caption(screen, row, col + 2, caption, fg, bg, access_fg);
}

}  // namespace forms
