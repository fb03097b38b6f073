// The message box: its buttons for a style, its layout on the screen, its keys,
// and its answer in line mode. Styles 2 and 4 (and 36 = 4 + the question flag 32,
// which shows nothing more) give "&Abort" "&Retry" "&Ignore" and "&Yes" "&No";
// every other style gives "OK". The first button is the default and starts with
// the focus. A box is at most 70 columns wide and is centred on the screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/backend.h"
#include "forms/screen.h"

namespace forms {

class MessageBox {
 public:
  MessageBox(std::string_view text, int style, std::string_view title);

  void draw(ScreenBuffer& screen) const;
  // The answer that an event gives, or nothing while the box stays open.
  std::optional<int> handle(const Event& event);

  // Line mode: the title in square brackets on a line of its own (when there is
  // one), then the text, each line ended by "\n".
  std::string line_text() const;
  // The answer of one line of input: the button whose access letter (or first
  // letter) is the line's first character, case ignored; any other line, an
  // empty one and the end of input take the default (the end of input takes No
  // for a style with kNoAtEndOfInput).
  int line_answer(const std::optional<std::string>& line) const;
  // The buttons with their letters in brackets: "[Y]es/[N]o? ".
  std::string line_prompt() const;

 private:
  struct Button {
    std::string caption;
    int answer;
  };
  std::optional<int> answer_for_letter(int ascii) const;
  int box_width() const;
  int box_height() const;
  // The screen column of button i in a box whose left edge is at `left`.
  int button_col(int left, int i) const;

  std::string text_;
  std::string title_;
  std::vector<std::string> lines_;  // the text wrapped to the box
  std::vector<Button> buttons_;
  bool ok_only_;
  bool no_at_end_;
  int focus_ = 0;
};

}  // namespace forms
