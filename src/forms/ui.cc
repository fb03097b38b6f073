/*
 * Keeps the shown forms as a stack and feeds the top one from the backend, an event or a line at a
 * time. The loops look up the top form afresh on every turn, since handling input may show or
 * unload forms. Drawing composes the forms bottom to top into one buffer, which is then presented
 * whole.
 */
#include "forms/ui.h"

#include <algorithm>

#include "forms/form.h"
#include "forms/msgbox.h"

namespace forms {

Ui::Ui(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) { screen_.clear(); }

Ui::~Ui() = default;

int Ui::msgbox(std::string_view text, int style, std::string_view title) {
  MessageBox box(text, style, title);
  if (line_mode()) {
    backend_->write_err(box.line_text());
    return box.line_answer(backend_->read_line(box.line_prompt()));
  }
  for (;;) {
    // The forms are composed again on each turn, so the box is drawn over a fresh background.
    compose();
    box.draw(screen_);
    present();
    if (auto answer = box.handle(backend_->next_event())) {
      // Composing the forms without the box takes it off the screen.
      redraw();
      return *answer;
    }
  }
}

void Ui::beep() { backend_->beep(); }

void Ui::set_mouse_pointer(int shape) {
  mouse_pointer_ = shape;
  redraw();
}

void Ui::hide_all_forms() {
  hidden_ = true;
  screen_.clear();
  present();
  backend_->suspend();
}

void Ui::show_all_forms() {
  backend_->resume();
  // Must be cleared before redraw(), which returns at once while it is set.
  hidden_ = false;
  redraw();
}

void Ui::clear_screen() {
  screen_.clear();
  present();
}

void Ui::run() {
  while (Form* form = active_form()) serve(*form);
}

void Ui::run_modal(Form& form) {
  while (form.loaded()) {
    Form* active = active_form();
    // A form shown on top of `form` is served first; with none attached, `form` itself gets the
    // input.
    serve(active != nullptr ? *active : form);
  }
}

void Ui::serve(Form& form) {
  if (!line_mode()) {
    redraw();
    const Event event = backend_->next_event();
    form.handle_event(event);
    return;
  }
  if (auto line = backend_->read_line(form.line_prompt(), form.line_secret())) {
    form.line_input(*line);
    return;
  }
  form.line_end();
  // No more input can come: a form that stayed would wait for ever.
  form.unload();
}

void Ui::redraw() {
  // Line mode draws nothing: the screen need not be composed either.
  if (hidden_ || backend_->line_mode()) return;
  compose();
  present();
}

void Ui::compose() {
  screen_.clear();
  for (const Form* form : forms_) form->draw(screen_);
}

void Ui::present() { backend_->present(screen_, mouse_pointer_ == kBusyPointer); }

void Ui::attach(Form& form) {
  // Detaching first keeps a form in the list once; attaching it again moves it to the top.
  detach(form);
  forms_.push_back(&form);
}

void Ui::detach(Form& form) { forms_.erase(std::remove(forms_.begin(), forms_.end(), &form), forms_.end()); }

Form* Ui::active_form() const { return forms_.empty() ? nullptr : forms_.back(); }

}  // namespace forms
