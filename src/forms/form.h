// A form: a framed window of controls on the text screen. A form's design (its
// controls and their properties) is built by design() when the form loads; its
// event procedures are the virtual on_* members and the std::function events of
// its controls. Unload runs on_unload once: unloading a form that is not loaded,
// or that is being unloaded, does nothing.
//
// The focus moves in design order (the order controls were added) with Tab and
// Shift+Tab, passing over labels, hidden and disabled controls. Enter and space on
// a focused button click it; Alt with a button's access letter clicks it. A key
// goes to the focused control; one that no control uses (no control has the
// focus, or it has no use for the key) goes to on_key_press. A form that is not
// enabled takes no input. Close (and Alt+F4) unloads a form with a control box.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/control.h"

namespace forms {

class Ui;

class Form {
 public:
  Form(Ui& ui, std::string name);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  Ui& ui() const { return ui_; }
  const std::string& name() const { return name_; }

  std::string caption;
  int left = 0, top = 0, width = 80, height = 25;  // outer size, frame included
  bool framed = true;
  int back_color = kWhite, fore_color = kBlack;
  int window_state = 0;  // 0 normal, 1 minimised, 2 maximised
  bool enabled = true;
  bool control_box = false;  // a close box on the frame; Alt+F4 closes the form

  bool loaded() const { return loaded_; }
  bool unloading() const { return unloading_; }
  bool shown() const { return shown_; }

  void load();         // builds the design, raises Load; a loaded form is left alone
  void show();         // loads the form when needed and puts it on the screen
  void show_modal();   // show, then serve events until the form is unloaded
  void unload();       // raises Unload, then takes the form away
  void refresh();      // redraws now
  void move(int new_left, int new_top);

  // A control by name (case ignored) and index (-1 outside an array). Throws
  // dos::Error(kControlNotFound) when there is none.
  Control& control(std::string_view name, int index = -1);
  template <class T>
  T& get(std::string_view name, int index = -1) { return dynamic_cast<T&>(control(name, index)); }
  const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }

  Control* focused() const { return focused_; }
  // Gives the control the focus; one that cannot take it now is passed over.
  void set_focus(Control& control);
  // Moves the focus to the next (or previous) control that can take it.
  void move_focus(bool backwards);

  // Draws the form and its visible controls.
  void draw(ScreenBuffer& screen) const;
  // A user event while this form is the active one.
  void handle_event(const Event& event);

  // Line mode (no terminal): a line of input for this form, and the end of input.
  // The default types the line's characters into the focused control followed by
  // Enter, and unloads the form at the end of input. line_prompt names the
  // answers a line may give, shown before each wait where a user can see it; the
  // default is none.
  virtual void line_input(std::string_view line);
  virtual void line_end();
  virtual std::string line_prompt() const { return {}; }
  // Whether a line for this form is a secret (a password), not to be shown as
  // it is typed.
  virtual bool line_secret() const { return false; }

 protected:
  template <class T, class... Args>
  T& add(Args&&... args) {
    auto control = std::make_unique<T>(*this, std::forward<Args>(args)...);
    T& ref = *control;
    controls_.push_back(std::move(control));
    return ref;
  }
  virtual void design() = 0;
  virtual void on_load() {}
  virtual void on_unload(int& cancel) { (void)cancel; }
  virtual void on_key_press(int& ascii) { (void)ascii; }

 private:
  void handle_key(const Event& event);
  void handle_click(int row, int col);
  // The end of an unload: the form is off the screen and no longer loaded.
  void take_away();

  Ui& ui_;
  std::string name_;
  std::vector<std::unique_ptr<Control>> controls_;
  std::vector<std::unique_ptr<Control>> retired_;
  Control* focused_ = nullptr;
  bool loaded_ = false, unloading_ = false, shown_ = false;
};

}  // namespace forms
