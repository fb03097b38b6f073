/*
 * Keeps a form's controls through loading and unloading, and turns user events into focus moves,
 * button presses and calls on controls. show() loads the form and attaches it to the Ui; unload()
 * ends in take_away(), which detaches it again. handle_event() passes input on to handle_key() or
 * handle_click(), and line_input() sends typed lines down the same path. An event procedure may
 * unload the form while its caller is still running, so show() and line_input() look at loaded_
 * again after calls that can run one.
 */
#include "forms/form.h"

#include <algorithm>

#include "dos/cp850.h"
#include "dos/error.h"
#include "forms/backend.h"
#include "forms/error_codes.h"
#include "forms/ui.h"

namespace forms {
namespace {

constexpr int kKeyF4 = kKeyF1 + 3;

// Row and column count from the form's inner corner, and the far edges are exclusive: left 20 with
// width 10 covers columns 20 to 29.
bool contains(const Control& control, int row, int col) {
  return row >= control.top && row < control.top + control.height && col >= control.left &&
         col < control.left + control.width;
}

}  // namespace

Form::Form(Ui& ui, std::string name) : ui_(ui), name_(std::move(name)) {}

Form::~Form() { ui_.detach(*this); }

void Form::load() {
  if (loaded_) return;
  // Controls of an earlier load may still be running an event procedure (a
  // button that unloaded its form), so they are kept until the form goes.
  for (auto& control : controls_) retired_.push_back(std::move(control));
  // The moves left null pointers behind, and focused_ would still point at a retired control; both
  // must go before design() adds the new controls.
  controls_.clear();
  focused_ = nullptr;
  design();
  // Set before on_load(), so that an unload() called from there takes effect and a nested load()
  // returns at once.
  loaded_ = true;
  on_load();
}

void Form::show() {
  load();
  if (!loaded_) return;  // Load unloaded the form again
  shown_ = true;
  ui_.attach(*this);
  if (focused_ == nullptr || !focused_->can_focus()) move_focus(false);
  ui_.redraw();
}

void Form::show_modal() {
  show();
  ui_.run_modal(*this);
}

void Form::unload() {
  if (!loaded_ || unloading_) return;
  // Makes an unload() called from within on_unload() return at once. A cancel has to reset it, or
  // no later unload would run.
  unloading_ = true;
  int cancel = 0;
  try {
    on_unload(cancel);
  } catch (...) {
    take_away();
    throw;
  }
  if (cancel != 0) {
    unloading_ = false;
    return;
  }
  take_away();
}

void Form::take_away() {
  unloading_ = false;
  loaded_ = false;
  shown_ = false;
  ui_.detach(*this);
  ui_.redraw();
}

void Form::refresh() {
  if (shown_) ui_.redraw();
}

void Form::move(int new_left, int new_top) {
  left = new_left;
  top = new_top;
  refresh();
}

Control& Form::control(std::string_view name, int index) {
  const std::string wanted = dos::upper(name);
  for (auto& control : controls_) {
    if (control->index() == index && dos::upper(control->name()) == wanted) return *control;
  }
  throw dos::Error(kControlNotFound);
}

void Form::set_focus(Control& control) {
  if (control.can_focus()) focused_ = &control;
}

void Form::move_focus(bool backwards) {
  const int n = static_cast<int>(controls_.size());
  if (n == 0) return;
  int start = -1;
  for (int i = 0; i < n; ++i) {
    if (controls_[i].get() == focused_) start = i;
  }
  if (start < 0) start = backwards ? 0 : n - 1;  // so the search begins at either end
  for (int step = 1; step <= n; ++step) {
    // Adding n keeps the index in range when stepping back: with n = 4 and start 0, step 1 gives
    // -1, then 3. Step n comes back to the start, so a lone focusable control keeps the focus.
    Control& next = *controls_[((start + (backwards ? -step : step)) % n + n) % n];
    if (next.can_focus()) {
      focused_ = &next;
      return;
    }
  }
  focused_ = nullptr;
}

void Form::draw(ScreenBuffer& screen) const {
  screen.fill(top, left, height, width, fore_color, back_color);
  const int inner_row = top + (framed ? 1 : 0), inner_col = left + (framed ? 1 : 0);
  if (framed) {
    screen.frame(top, left, height, width, fore_color, back_color);
    if (!caption.empty()) {
      const std::string title = " " + caption + " ";
      // Centres the title over the top edge: width 40 and " Demo " (6) start it at column 17 of
      // the form, leaving 16 frame cells on each side.
      screen.put(top, left + (width - static_cast<int>(title.size())) / 2, title, fore_color, back_color);
    }
  }
  for (const auto& control : controls_) {
    if (control->visible) control->draw(screen, inner_row + control->top, inner_col + control->left);
  }
}

void Form::handle_event(const Event& event) {
  if (!enabled) return;
  // Hiding or disabling a control does not move the focus by itself; it is put right here, before
  // the event is delivered.
  if (focused_ != nullptr && !focused_->can_focus()) move_focus(false);
  switch (event.type) {
    case Event::Type::Close:
      if (control_box) unload();
      break;
    case Event::Type::Click:
      handle_click(event.row, event.col);
      break;
    case Event::Type::Key:
      handle_key(event);
      break;
    case Event::Type::Resize:
      ui_.redraw();
      break;
  }
}

void Form::handle_key(const Event& event) {
  const bool alt = (event.shift & kAlt) != 0;
  if (alt && event.key_code == kKeyF4) {
    if (control_box) unload();
    return;
  }
  if (event.key_code == kKeyTab && !alt && (event.shift & kCtrl) == 0) {
    move_focus((event.shift & kShift) != 0);
    return;
  }
  if (alt && event.key_code != 0) {
    for (auto& control : controls_) {
      auto* button = dynamic_cast<CommandButton*>(control.get());
      if (button != nullptr && button->can_focus() && button->access_letter() == event.key_code) {
        button->set_focus();
        button->press();
        // The click may have unloaded and reloaded the form, which changes controls_, so the loop
        // must not go on.
        return;
      }
    }
  }
  if (focused_ != nullptr && focused_->handle_key(event)) return;
  int ascii = event.ascii;
  if (ascii != 0) on_key_press(ascii);
}

void Form::handle_click(int row, int col) {
  const int inner_row = top + (framed ? 1 : 0), inner_col = left + (framed ? 1 : 0);
  // The control drawn last is on top.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    Control& control = **it;
    if (control.visible && contains(control, row - inner_row, col - inner_col)) {
      control.handle_click(row - inner_row - control.top, col - inner_col - control.left);
      return;
    }
  }
}

void Form::line_input(std::string_view line) {
  for (char c : line) {
    if (!loaded_) return;
    handle_event(Event::character(static_cast<unsigned char>(c)));
  }
  if (loaded_) handle_event(Event::key(kKeyReturn, kKeyReturn));
}

void Form::line_end() { unload(); }

}  // namespace forms
