// The controls of a form. Positions count in character cells from the first cell
// inside the form's frame; every control has a background and a text colour
// (0-15). Events are std::function members that the form's design binds; an
// element of a control array receives its index through the lambda that binds it.
// KeyPress handlers get the character by reference: they may replace it, and 0
// discards the key.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/screen.h"

namespace dos { class FileSystem; }

namespace forms {

class Form;
struct Event;

class Control {
 public:
  Control(Form& form, std::string name, int index, int top, int left, int height, int width);
  virtual ~Control() = default;

  const std::string& name() const { return name_; }
  int index() const { return index_; }  // -1 outside a control array
  Form& form() const { return form_; }

  int top, left, height, width;
  int back_color = kWhite;
  int fore_color = kBlack;
  bool visible = true;
  bool enabled = true;

  // Whether Tab and the mouse can give this control the focus now.
  virtual bool can_focus() const;
  void set_focus();
  bool has_focus() const;
  // Redraws the control on the screen at once.
  void refresh();

  // Draws the control with its top-left inner corner at screen (row, col).
  virtual void draw(ScreenBuffer& screen, int row, int col) const = 0;
  // A key while the control has the focus; true when it was used.
  virtual bool handle_key(const Event& event);
  // A mouse click on the control at (row, col) relative to the control.
  virtual void handle_click(int row, int col);

 private:
  Form& form_;
  std::string name_;
  int index_;
};

class Label : public Control {
 public:
  using Control::Control;
  std::string caption;     // CR LF or LF CR starts a new line
  bool centred = false;
  // A label that reports to the user: in line mode each new caption goes to
  // standard error.
  bool reports = false;
  void set_caption(std::string_view text);
  bool can_focus() const override { return false; }
  void draw(ScreenBuffer& screen, int row, int col) const override;
};

class TextBox : public Control {
 public:
  using Control::Control;
  std::string text;
  bool multi_line = false;   // word wrap inside the box, vertical scroll bar
  bool framed = false;       // a single-line frame on the box's outer cells
  bool scroll_bar = false;
  std::function<void(int key_code, int shift)> key_down, key_up;
  std::function<void(int& ascii)> key_press;
  // What a kept character does: a printable one is appended, Backspace (8) takes
  // the last character away.
  void type(int ascii);
  void draw(ScreenBuffer& screen, int row, int col) const override;
  // KeyDown, then for a character KeyPress and the kept character typed, then
  // KeyUp. Up and Down scroll a multi-line box.
  bool handle_key(const Event& event) override;

 private:
  // What the box shows: the frame's width (0 or 1), the rows and columns inside
  // it, the text's lines and the first one shown.
  struct View {
    int edge, rows, inner;
    std::vector<std::string> lines;
    int first;
  };
  View view() const;
  int top_line_ = 0;
};

class CommandButton : public Control {
 public:
  using Control::Control;
  std::string caption;  // "&" marks the access letter: "E&xit"
  std::function<void()> click;
  std::function<void(int& ascii)> key_press;
  // The access letter in capitals, or 0.
  char access_letter() const;
  void press();  // runs click when the button is enabled
  // Height 3 or more: a framed box; less: "[ caption ]" on the first row.
  void draw(ScreenBuffer& screen, int row, int col) const override;
  // KeyPress runs first with every character; Enter and space then click the
  // button even when KeyPress consumed them, so a button whose KeyPress takes
  // every key can still be pressed from the keyboard.
  bool handle_key(const Event& event) override;
  void handle_click(int row, int col) override;
};

class ListBox : public Control {
 public:
  using Control::Control;
  bool sorted = false;
  std::size_t capacity = 32767;  // items it can hold
  // Adds an item: at the end, or for a sorted list in case-insensitive order before
  // the first equal item. False when the list is full (nothing is added).
  bool add_item(std::string item);
  const std::string& item(int i) const { return items_.at(i); }
  int count() const { return static_cast<int>(items_.size()); }
  int selected_index = -1;
  void clear() { items_.clear(); selected_index = -1; top_item_ = 0; }
  void draw(ScreenBuffer& screen, int row, int col) const override;
  bool handle_key(const Event& event) override;
  void handle_click(int row, int col) override;

 private:
  std::vector<std::string> items_;
  int top_item_ = 0;
};

// Lists the ordinary files of a directory that match a pattern.
class FileListBox : public Control {
 public:
  FileListBox(Form& form, std::string name, int index, int top, int left, int height, int width,
              dos::FileSystem& fs);
  // Sets directory and pattern at once ("C:\WINDOWS\*.INI"); a text without a
  // wildcard part after its last backslash that names a directory changes only
  // the directory; the pattern stays. Throws dos::Error for a missing directory.
  void set_file_name(std::string_view file_name);
  std::string pattern = "*.*";
  // The listing's directory in DOS form ("C:\WINDOWS").
  const std::string& path() const { return path_; }
  void set_path(std::string_view dir);
  // Lists the files again.
  void refresh_list();
  const std::string& item(int i) const { return items_.at(i); }
  int count() const { return static_cast<int>(items_.size()); }
  // Hands the listed names over, for a caller that needs them once; the list is
  // empty after, until it is listed again.
  std::vector<std::string> take_items() { return std::exchange(items_, {}); }
  void draw(ScreenBuffer& screen, int row, int col) const override;

 private:
  dos::FileSystem& fs_;
  std::string path_;
  std::vector<std::string> items_;
};

}  // namespace forms
