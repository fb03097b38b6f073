// For the tests of the forms layer: a form whose design, Load, Unload and
// KeyPress are lambdas the test sets, on a Ui over a scripted backend; and
// repeat() for the frame lines of expected snapshots.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "forms/form.h"
#include "forms/scripted_backend.h"
#include "forms/ui.h"

namespace forms {

inline std::string repeat(std::string_view piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

class TestForm : public Form {
 public:
  TestForm(Ui& ui, std::function<void(TestForm&)> build) : Form(ui, "TestForm"), build_(std::move(build)) {}

  template <class T, class... Args>
  T& put(Args&&... args) {
    return add<T>(std::forward<Args>(args)...);
  }

  std::function<void()> load_event;
  std::function<void(int& cancel)> unload_event;
  std::function<void(int& ascii)> key_press_event;

 protected:
  void design() override { build_(*this); }
  void on_load() override {
    if (load_event) load_event();
  }
  void on_unload(int& cancel) override {
    if (unload_event) unload_event(cancel);
  }
  void on_key_press(int& ascii) override {
    if (key_press_event) key_press_event(ascii);
  }

 private:
  std::function<void(TestForm&)> build_;
};

// A Ui on a scripted backend that the test keeps a pointer to.
struct ScriptedUi {
  ScriptedBackend* keys = new ScriptedBackend;
  Ui ui{std::unique_ptr<Backend>(keys)};
};

}  // namespace forms
