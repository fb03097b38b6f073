// The forms layer as a program sees it: the screen, the shown forms, the event
// loop, message boxes, beep and the mouse pointer, on top of one Backend.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/backend.h"
#include "forms/screen.h"

namespace forms {

class Form;

// Message box styles and answers.
// kNoAtEndOfInput: without a terminal, the end of input answers No rather than
// the default button.
enum MsgStyle { kOkOnly = 0, kAbortRetryIgnore = 2, kYesNo = 4, kQuestion = 32, kNoAtEndOfInput = 1 << 16 };
enum MsgAnswer { kOk = 1, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7 };

// Mouse pointer shapes: the default one, and the hourglass of a busy program.
enum MousePointer { kDefaultPointer = 0, kBusyPointer = 11 };

class Ui {
 public:
  explicit Ui(std::unique_ptr<Backend> backend);
  ~Ui();

  Backend& backend() { return *backend_; }
  bool line_mode() const { return backend_->line_mode(); }

  int screen_width() const { return kScreenWidth; }
  int screen_height() const { return kScreenHeight; }

  // Modal message box. The text breaks lines at CR LF and wraps at words; an empty
  // title shows none. Styles 0, 2, 4 and 36; the first button is the default.
  // Keys: arrows and Tab move between buttons, Enter presses the focused one, an
  // access letter (with or without Alt) presses its button, Esc answers OK in
  // style 0 and does nothing in the others. In line mode: the title in square
  // brackets on a line of its own, then the text, to standard error; exactly one
  // line of input picks the button (MessageBox::line_answer).
  int msgbox(std::string_view text, int style = kOkOnly, std::string_view title = {});
  void beep();

  // A MousePointer shape.
  void set_mouse_pointer(int shape);
  int mouse_pointer() const { return mouse_pointer_; }

  // Takes every form off the screen and hands the terminal over (for a child
  // program), and puts them back.
  void hide_all_forms();
  void show_all_forms();
  void clear_screen();

  // Serves events to the active form until no form is shown; in line mode lines
  // go to its line_input and the end of input to its line_end, after which a
  // form still loaded is unloaded. Exceptions of event procedures (the
  // program end among them) pass through.
  void run();
  // Serves events until `form` is unloaded (a modal form).
  void run_modal(Form& form);

  // Redraws every shown form now.
  void redraw();
  const ScreenBuffer& screen() const { return screen_; }

  // Line mode: text for standard output and standard error.
  void write_out(std::string_view text) { backend_->write_out(text); }
  void write_err(std::string_view text) { backend_->write_err(text); }

  // Called by forms as they are shown and unloaded; the last shown is on top.
  void attach(Form& form);
  void detach(Form& form);
  Form* active_form() const;

 private:
  // One event (a line in line mode) for `form`.
  void serve(Form& form);
  // Draws the shown forms into the screen buffer; present() shows the buffer.
  void compose();
  void present();

  std::unique_ptr<Backend> backend_;
  ScreenBuffer screen_;
  std::vector<Form*> forms_;
  int mouse_pointer_ = kDefaultPointer;
  bool hidden_ = false;
};

}  // namespace forms
