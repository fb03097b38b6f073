/*
 * Builds a question from a text, a style and a title, and turns input into the number of the
 * chosen button. The constructor fixes the buttons and the wrapped lines; draw() works out the
 * box's place from them at each call, and handle() works it out again to test clicks. After that
 * only focus_ changes, moved by handle() and read by draw(). Line mode uses neither layout nor
 * focus: line_text() and line_prompt() give the output, and line_answer() reads the reply.
 */
#include "forms/msgbox.h"

#include <algorithm>

#include "dos/cp850.h"
#include "forms/text_layout.h"
#include "forms/ui.h"

namespace forms {
namespace {

constexpr int kMaxWidth = 70;
constexpr int kMargin = 2;  // frame and one blank on either side of the text
constexpr int kButtonGap = 2;
constexpr int kBoxFore = kBrightWhite, kBoxBack = kBlue;
constexpr int kButtonFore = kBlack, kButtonBack = kWhite, kFocusFore = kBrightWhite, kFocusBack = kBlack,
              kAccessFore = kRed;

}  // namespace

MessageBox::MessageBox(std::string_view text, int style, std::string_view title)
    : text_(text), title_(title) {
  // The low four bits choose the buttons and the higher ones are flags, so 36 & 15 = 4 gives Yes
  // and No. The order of each list matters: buttons_[0] is the default.
  switch (style & 15) {
    case kAbortRetryIgnore:
      buttons_ = {{"&Abort", kAbort}, {"&Retry", kRetry}, {"&Ignore", kIgnore}};
      break;
    case kYesNo:
      buttons_ = {{"&Yes", kYes}, {"&No", kNo}};
      break;
    default:
      buttons_ = {{"OK", kOk}};
      break;
  }
  ok_only_ = buttons_.size() == 1;
  // Kept for Yes and No alone, so that line_answer() never returns kNo for a box without that
  // button.
  no_at_end_ = (style & kNoAtEndOfInput) != 0 && (style & 15) == kYesNo;
  // Wraps at 70 - 2 * 2 = 66 columns. At most 21 lines are kept, which makes the box 25 rows high;
  // line_text() works from text_ and still writes the whole text.
  lines_ = wrap_text(text, kMaxWidth - 2 * kMargin);
  // Room for the frame, the blank line and the buttons.
  if (static_cast<int>(lines_.size()) > kScreenHeight - 4) lines_.resize(kScreenHeight - 4);
}

int MessageBox::box_width() const {
  int inner = static_cast<int>(title_.size()) + 2;
  for (const auto& line : lines_) inner = std::max(inner, static_cast<int>(line.size()));
  // Starting at minus one gap makes n buttons count n - 1 gaps: Yes and No give -2 + (7 + 2) + (6
  // + 2) = 15.
  int buttons = -kButtonGap;
  for (const auto& button : buttons_) buttons += static_cast<int>(button_face(button.caption).size()) + kButtonGap;
  return std::min(std::max(inner, buttons) + 2 * kMargin, kMaxWidth);
}

int MessageBox::box_height() const { return static_cast<int>(lines_.size()) + 4; }

int MessageBox::button_col(int left, int i) const {
  int all = -kButtonGap;
  for (const auto& button : buttons_) all += static_cast<int>(button_face(button.caption).size()) + kButtonGap;
  // In a box of 19 at column 30, a button row of 15 starts at 30 + 2 = 32, and button 1 at 32 + 7
  // + 2 = 41.
  int col = left + (box_width() - all) / 2;
  for (int j = 0; j < i; ++j) col += static_cast<int>(button_face(buttons_[j].caption).size()) + kButtonGap;
  return col;
}

void MessageBox::draw(ScreenBuffer& screen) const {
  const int width = box_width(), height = box_height();
  const int top = (kScreenHeight - height) / 2, left = (kScreenWidth - width) / 2;
  // Later writes replace earlier cells, so the fill comes first, then the frame, then the title
  // over the frame's top edge.
  screen.fill(top, left, height, width, kBoxFore, kBoxBack);
  screen.frame(top, left, height, width, kBoxFore, kBoxBack, true);
  if (!title_.empty()) {
    // At most width - 4 characters and two blanks, so both corners of the frame stay visible.
    const std::string title = " " + title_.substr(0, width - 4) + " ";
    screen.put(top, left + (width - static_cast<int>(title.size())) / 2, title, kBoxFore, kBoxBack);
  }
  for (std::size_t r = 0; r < lines_.size(); ++r) {
    screen.put(top + 1 + static_cast<int>(r), left + kMargin, lines_[r], kBoxFore, kBoxBack);
  }
  const int row = top + height - 2;
  for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
    const bool focus = i == focus_;
    const int fg = focus ? kFocusFore : kButtonFore, bg = focus ? kFocusBack : kButtonBack;
    put_button_face(screen, row, button_col(left, i), buttons_[i].caption, fg, bg, kAccessFore);
  }
}

std::optional<int> MessageBox::answer_for_letter(int ascii) const {
  if (ascii <= 0 || ascii > 255) return std::nullopt;
  const char wanted = dos::upper(static_cast<char>(ascii));
  for (const auto& button : buttons_) {
    // A caption without an access letter answers to its first letter, so "OK" takes o.
    const char letter = access_letter(button.caption);
    if ((letter != 0 ? letter : dos::upper(button.caption[0])) == wanted) return button.answer;
  }
  return std::nullopt;
}

std::optional<int> MessageBox::handle(const Event& event) {
  const int n = static_cast<int>(buttons_.size());
  if (event.type == Event::Type::Close) return ok_only_ ? std::optional<int>(kOk) : std::nullopt;
  if (event.type == Event::Type::Click) {
    const int width = box_width();
    // The same geometry as in draw(); the two must change together, or clicks miss the buttons
    // shown.
    const int left = (kScreenWidth - width) / 2, row = (kScreenHeight - box_height()) / 2 + box_height() - 2;
    for (int i = 0; i < n; ++i) {
      const int col = button_col(left, i);
      if (event.row == row && event.col >= col && event.col < col + static_cast<int>(button_face(buttons_[i].caption).size()))
        return buttons_[i].answer;
    }
    return std::nullopt;
  }
  if (event.type != Event::Type::Key) return std::nullopt;
  switch (event.key_code) {
    case kKeyReturn:
    case kKeySpace:
      return buttons_[focus_].answer;
    case kKeyEscape:
      return ok_only_ ? std::optional<int>(kOk) : std::nullopt;
    case kKeyLeft:
    case kKeyUp:
      // Adding n - 1 steps back without a negative remainder: from 0 of 3, (0 + 3 - 1) % 3 = 2. A
      // single button keeps the focus.
      focus_ = (focus_ + n - 1) % n;
      return std::nullopt;
    case kKeyRight:
    case kKeyDown:
      focus_ = (focus_ + 1) % n;
      return std::nullopt;
    case kKeyTab:
      focus_ = (focus_ + ((event.shift & kShift) != 0 ? n - 1 : 1)) % n;
      return std::nullopt;
    default:
      // Alt with a letter may come without the character it would type.
      return answer_for_letter(event.ascii != 0 ? event.ascii : event.key_code);
  }
}

std::string MessageBox::line_text() const {
  std::string out = title_.empty() ? "" : "[" + title_ + "]\n";
  for (const auto& line : split_lines(text_)) out += line + "\n";
  return out;
}

int MessageBox::line_answer(const std::optional<std::string>& line) const {
  if (!line) return no_at_end_ ? kNo : buttons_.front().answer;
  if (line->empty()) return buttons_.front().answer;
  // The cast keeps bytes above 127 positive where char is signed; answer_for_letter() turns
  // negative values away. Only the first byte counts, so " n" takes the default.
  return answer_for_letter(static_cast<unsigned char>((*line)[0])).value_or(buttons_.front().answer);
}

std::string MessageBox::line_prompt() const {
  std::string prompt;
  for (const auto& button : buttons_) {
    const std::string name = plain_caption(button.caption);
    // A negative position becomes 0, so a caption without an access letter has its first letter
    // bracketed: "[O]K".
    const std::size_t letter = static_cast<std::size_t>(std::max(access_position(button.caption), 0));
    if (!prompt.empty()) prompt += '/';
    prompt += name.substr(0, letter) + "[" + name[letter] + "]" + name.substr(letter + 1);
  }
  return prompt + "? ";
}

}  // namespace forms
