/*
 * Draws the controls of a form into a character screen buffer and turns keys and clicks into
 * changes of their state. Drawing is const and stores no scroll position: the first line shown is
 * worked out anew from the stored one, and the key and click code uses the same helpers,
 * visible_first and TextBox::view, so that both agree on what the user sees. The form holds the
 * focus, and controls ask it. Bound handlers run in the middle of key handling, and the character
 * one leaves behind decides what a text box types.
 */
#include "forms/control.h"

#include <algorithm>

#include "dos/cp850.h"
#include "dos/error.h"
#include "dos/filesystem.h"
#include "forms/backend.h"
#include "forms/form.h"
#include "forms/text_layout.h"
#include "forms/ui.h"

namespace forms {
namespace {

// Cells of the scroll bar: track and thumb.
constexpr unsigned char kTrack = 0xB0;
constexpr unsigned char kThumb = 0xDB;
// Colours of the focused button and the selected line of a focused list.
constexpr int kFocusFore = kBrightWhite, kFocusBack = kBlue;
// Text colour of the access letter and of a disabled button's caption.
constexpr int kAccessFore = kBrightWhite, kDisabledFore = kGrey;

// A vertical scroll bar of `height` cells whose thumb shows where `first` of
// `total` lines stands.
void draw_scroll_bar(ScreenBuffer& screen, int row, int col, int height, int first, int total, int fg,
                     int bg) {
  // A framed box two rows high has no rows left for a bar.
  if (height <= 0) return;
  screen.fill(row, col, height, 1, fg, bg, kTrack);
  const int last_first = std::max(total - height, 0);
  // Scales first to the cells 0 to height - 1, rounded to the nearest by adding half the divisor.
  // With 30 lines in 10 cells last_first is 20, so first 10 gives (90 + 10) / 20 = 5 and first 20
  // gives 9, the bottom cell. A text that fits would divide by zero, hence the separate case.
  const int thumb = last_first == 0 ? 0 : (first * (height - 1) + last_first / 2) / last_first;
  screen.put(row + thumb, col, std::string(1, static_cast<char>(kThumb)), fg, bg);
}

// The first line to show of `total` lines in `rows` rows so that `selected` is seen.
int visible_first(int first, int selected, int rows, int total) {
  if (selected >= 0 && selected < first) first = selected;
  if (selected >= 0 && selected >= first + rows) first = selected - rows + 1;
  return std::clamp(first, 0, std::max(total - rows, 0));
}

// The framed list of list boxes and file list boxes; the selected line inverted,
// in the focus colours while the list has the focus.
void draw_list(const Control& list, ScreenBuffer& screen, int row, int col, const std::vector<std::string>& items,
               int first, int selected) {
  screen.fill(row, col, list.height, list.width, list.fore_color, list.back_color);
  screen.frame(row, col, list.height, list.width, list.fore_color, list.back_color);
  const int rows = list.height - 2, inner = list.width - 2;
  first = visible_first(first, selected, rows, static_cast<int>(items.size()));
  for (int r = 0; r < rows && first + r < static_cast<int>(items.size()); ++r) {
    const int i = first + r;
    std::string text = items[i].substr(0, std::max(inner, 0));
    // Padded to the full inner width, so that the selected line's colours cover the whole row and
    // not just its text.
    text.resize(std::max(inner, 0), ' ');
    int fg = list.fore_color, bg = list.back_color;
    if (i == selected) {
      fg = list.has_focus() ? kFocusFore : list.back_color;
      bg = list.has_focus() ? kFocusBack : list.fore_color;
    }
    screen.put(row + 1 + r, col + 1, text, fg, bg);
  }
}

}  // namespace

Control::Control(Form& form, std::string name, int index, int at_top, int at_left, int rows, int columns)
    : top(at_top), left(at_left), height(rows), width(columns), form_(form), name_(std::move(name)), index_(index) {}

bool Control::can_focus() const { return visible && enabled; }

void Control::set_focus() { form_.set_focus(*this); }

// The form may still name a control that has since been hidden or disabled; such a control does
// not count as focused and is not drawn in focus colours.
bool Control::has_focus() const { return form_.focused() == this && can_focus(); }

void Control::refresh() { form_.refresh(); }

bool Control::handle_key(const Event&) { return false; }

void Control::handle_click(int, int) {
  if (can_focus()) set_focus();
}

// Assigning caption directly changes the label without reporting; only this method writes the
// line.
void Label::set_caption(std::string_view text) {
  caption = text;
  if (!reports || caption.empty() || !form().ui().line_mode()) return;
  // One line on standard error, whatever line breaks the caption holds.
  std::string line;
  for (const std::string& part : split_lines(caption)) line += (line.empty() ? "" : " ") + part;
  form().ui().write_err(line + "\n");
}

void Label::draw(ScreenBuffer& screen, int row, int col) const {
  screen.fill(row, col, height, width, fore_color, back_color);
  const std::vector<std::string> lines = wrap_text(caption, width);
  for (int r = 0; r < height && r < static_cast<int>(lines.size()); ++r) {
    // A line of 7 characters in a width of 20 starts at column 6; an odd remainder leaves the
    // extra cell on the right.
    const int offset = centred ? (width - static_cast<int>(lines[r].size())) / 2 : 0;
    screen.put(row + r, col + offset, lines[r], fore_color, back_color);
  }
}

// Other control characters, such as Enter, Tab and Escape, leave the text as it is, in a
// multi-line box too.
void TextBox::type(int ascii) {
  if (ascii == kKeyBack) {
    if (!text.empty()) text.pop_back();
  } else if (ascii >= 32 && ascii != 127 && ascii <= 255) {
    text += static_cast<char>(ascii);
  }
}

TextBox::View TextBox::view() const {
  View v;
  v.edge = framed ? 1 : 0;
  v.rows = height - 2 * v.edge;
  // A framed multi-line box 20 wide with a scroll bar keeps 17 columns for text: two go to the
  // frame and one to the bar.
  v.inner = width - 2 * v.edge - (multi_line && scroll_bar ? 1 : 0);
  if (multi_line) {
    v.lines = wrap_text(text, v.inner);
  } else {
    // One line shows the end of its text, where typing goes on.
    const auto w = static_cast<std::size_t>(std::max(v.inner - 1, 0));
    // One column stays free for the cursor: with 10 inner columns the last 9 characters are shown
    // and the cursor stands in the tenth.
    v.lines = {text.size() > w ? text.substr(text.size() - w) : text};
  }
  // top_line_ may point past the end once the text has become shorter, so it is limited here on
  // every use.
  v.first = std::clamp(top_line_, 0, std::max(static_cast<int>(v.lines.size()) - v.rows, 0));
  return v;
}

void TextBox::draw(ScreenBuffer& screen, int row, int col) const {
  screen.fill(row, col, height, width, fore_color, back_color);
  if (framed) screen.frame(row, col, height, width, fore_color, back_color);
  const View v = view();
  const int total = static_cast<int>(v.lines.size());
  for (int r = 0; r < v.rows && v.first + r < total; ++r) {
    screen.put(row + v.edge + r, col + v.edge, v.lines[v.first + r].substr(0, std::max(v.inner, 0)), fore_color,
               back_color);
  }
  if (multi_line && scroll_bar) {
    draw_scroll_bar(screen, row + v.edge, col + width - v.edge - 1, v.rows, v.first, total, fore_color, back_color);
  }
  if (!has_focus()) return;
  // The cursor, in inverted colours: after the text of a one-line box (where
  // typing goes on), at the start of what a multi-line box shows.
  const int cursor_col = multi_line ? 0 : std::min(static_cast<int>(v.lines.back().size()), std::max(v.inner - 1, 0));
  const int r = row + v.edge, c = col + v.edge + cursor_col;
  // The cell under the cursor is read back from the screen below, so its position has to lie on
  // the screen.
  if (r < 0 || r >= kScreenHeight || c < 0 || c >= kScreenWidth) return;
  screen.put(r, c, std::string(1, static_cast<char>(screen.at(r, c).ch)), back_color, fore_color);
}

// key_press works on a copy of the character, so key_up still reports the original key code
// whatever was replaced or discarded. Every key counts as used.
bool TextBox::handle_key(const Event& event) {
  if (key_down) key_down(event.key_code, event.shift);
  if (event.ascii != 0) {
    int ascii = event.ascii;
    if (key_press) key_press(ascii);
    if (ascii != 0) type(ascii);
  } else if (multi_line && (event.key_code == kKeyUp || event.key_code == kKeyDown)) {
    // The step starts from the line really shown, not from a stale top_line_. With 12 lines in 5
    // rows the last first line is 7: Down there stores 8, and the second view() brings it back to
    // 7.
    top_line_ = view().first + (event.key_code == kKeyUp ? -1 : 1);
    top_line_ = view().first;  // kept within the text
  }
  if (key_up) key_up(event.key_code, event.shift);
  return true;
}

char CommandButton::access_letter() const { return forms::access_letter(caption); }

void CommandButton::press() {
  if (enabled && click) click();
}

void CommandButton::draw(ScreenBuffer& screen, int row, int col) const {
  const bool focus = has_focus();
  const int bg = focus ? kFocusBack : back_color;
  // Disabled comes first, so a disabled caption is grey; its background is the normal one because
  // has_focus is false for a disabled button.
  const int fg = !enabled ? kDisabledFore : focus ? kFocusFore : fore_color;
  screen.fill(row, col, height, width, fg, bg);
  if (height >= 3) {
    screen.frame(row, col, height, width, fg, bg);
    const int shown = static_cast<int>(plain_caption(caption).size());
    put_caption(screen, row + height / 2, col + (width - shown) / 2, caption, fg, bg, kAccessFore);
    return;
  }
  put_button_face(screen, row, col + (width - static_cast<int>(button_face(caption).size())) / 2, caption, fg, bg,
                  kAccessFore);
}

// Whether the key activates is taken from the event before key_press runs, and key_press gets a
// copy, so nothing it stores there changes the outcome. With key_press bound, every character
// counts as used; without it only Enter and space do.
bool CommandButton::handle_key(const Event& event) {
  const bool activates = event.ascii == kKeyReturn || event.ascii == kKeySpace;
  if (key_press && event.ascii != 0) {
    int ascii = event.ascii;
    key_press(ascii);
  }
  if (activates) press();
  return activates || (key_press && event.ascii != 0);
}

void CommandButton::handle_click(int, int) {
  if (!can_focus()) return;
  // Focus moves before press, so the click handler already finds it on this button.
  set_focus();
  press();
}

bool ListBox::add_item(std::string item) {
  if (items_.size() >= capacity) return false;
  auto at = items_.end();
  if (sorted) {
    // Both sides are compared in capitals while the item keeps its own spelling. Adding "beta" to
    // "alpha", "Gamma" stops at "Gamma" and inserts at position 1; a selection on "Gamma" then
    // moves from 1 to 2. The search relies on the items being in order already, so sorted has to
    // be set before the first item is added.
    const std::string key = dos::upper(item);
    at = std::find_if(items_.begin(), items_.end(),
                      [&](const std::string& other) { return dos::upper(other) >= key; });
  }
  const auto pos = static_cast<int>(at - items_.begin());
  items_.insert(at, std::move(item));
  if (selected_index >= pos) ++selected_index;  // the selection stays on its item
  return true;
}

void ListBox::draw(ScreenBuffer& screen, int row, int col) const {
  draw_list(*this, screen, row, col, items_, top_item_, selected_index);
}

bool ListBox::handle_key(const Event& event) {
  // At least 1, so the page keys still move in a list too low to show a line.
  const int rows = std::max(height - 2, 1);
  int target = selected_index;
  switch (event.key_code) {
    case kKeyUp: target -= 1; break;
    case kKeyDown: target += 1; break;
    case kKeyPageUp: target -= rows; break;
    case kKeyPageDown: target += rows; break;
    case kKeyHome: target = 0; break;
    case kKeyEnd: target = count() - 1; break;
    default: return false;
  }
  // An empty list uses the key but keeps its selection, since the clamp below would get an upper
  // limit of -1.
  if (count() == 0) return true;
  // With nothing selected (-1), Down and Up both land on item 0.
  selected_index = std::clamp(target, 0, count() - 1);
  top_item_ = visible_first(top_item_, selected_index, rows, count());
  return true;
}

void ListBox::handle_click(int row, int) {
  Control::handle_click(row, 0);
  // Finds the first line as draw_list does, because top_item_ may lag behind a selected_index set
  // from outside. Height 10, top_item_ 0 and selection 11 show items from 4 on, so a click on row
  // 3 means item 6. Row 0 and the last row are the frame and select nothing.
  const int i = visible_first(top_item_, selected_index, height - 2, count()) + row - 1;
  if (row >= 1 && row <= height - 2 && i < count()) selected_index = i;
}

FileListBox::FileListBox(Form& form, std::string name, int index, int at_top, int at_left, int rows, int columns,
                         dos::FileSystem& fs)
    : Control(form, std::move(name), index, at_top, at_left, rows, columns), fs_(fs) {
  // The listing starts in the current directory, when there is a drive at all.
  try {
    // On an error path_ stays empty, and refresh_list throws kPathNotFound until a directory is
    // set. No files are listed yet in either case.
    path_ = fs_.full_path(".");
  } catch (const dos::Error&) {
  }
}

void FileListBox::set_file_name(std::string_view file_name) {
  const std::size_t slash = file_name.find_last_of("\\:");
  const std::string_view last = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  const bool wildcard = last.find_first_of("*?") != std::string_view::npos;
  // A name without a wildcard that is no directory goes on below and becomes the pattern, so
  // "README.TXT" lists just that file.
  if (!wildcard && fs_.dir_exists(file_name)) {
    set_path(file_name);
    return;
  }
  if (slash != std::string_view::npos) {
    // "C:\\" and "\\" keep their backslash: they name a root.
    const bool root = slash == 0 || file_name[slash] == ':' || file_name[slash - 1] == ':';
    // "C:\WINDOWS\*.INI" is cut before its last backslash to "C:\WINDOWS", while "C:\*.INI" gives
    // "C:\" and "C:*.INI" gives "C:". In the root test slash == 0 must come first, as the last
    // comparison reads the character before the slash.
    const std::string full = fs_.full_path(file_name.substr(0, root ? slash + 1 : slash));
    // Thrown before path_ or pattern changes, so a missing directory leaves the earlier listing in
    // place.
    if (!fs_.dir_exists(full)) throw dos::Error(dos::kPathNotFound);
    path_ = full;
  }
  pattern = std::string(last);
  refresh_list();
}

void FileListBox::set_path(std::string_view dir) {
  const std::string full = fs_.full_path(dir);
  if (!fs_.dir_exists(full)) throw dos::Error(dos::kPathNotFound);
  path_ = full;
  refresh_list();
}

void FileListBox::refresh_list() {
  // Also guards the back() call below, which needs a text that is not empty.
  if (path_.empty()) throw dos::Error(dos::kPathNotFound);
  // A root such as "C:\" already ends in a backslash and gets no second one. The names found
  // replace the old list as a whole.
  items_ = fs_.find_files(path_ + (path_.back() == '\\' ? "" : "\\") + pattern);
}

void FileListBox::draw(ScreenBuffer& screen, int row, int col) const {
  // This list has no selection and does not scroll: it shows the first height - 2 names, and -1
  // matches no line.
  draw_list(*this, screen, row, col, items_, 0, -1);
}

}  // namespace forms
