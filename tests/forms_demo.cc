// A small forms program for the terminal tests: a framed form with a label, a
// text box and three buttons. "&Ask" asks a Yes/No question with a title and
// writes the answer's number to the file named by the first argument; "&Work"
// works for a minute without reading a key, as a program copying files does,
// showing "Working" meanwhile; "E&xit" ends. The second label shows the key code and shift state of the last key that
// reached the text box, so that a test can see modifiers arrive.
#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "forms/control.h"
#include "forms/form.h"
#include "forms/terminal_backend.h"
#include "forms/ui.h"

namespace {

class DemoForm : public forms::Form {
 public:
  DemoForm(forms::Ui& ui, std::string answer_path) : Form(ui, "DEMO"), answer_path_(std::move(answer_path)) {}

 protected:
  void design() override {
    caption = "Forms Demo";
    left = 10;
    top = 5;
    width = 60;
    height = 12;
    auto& hint = add<forms::Label>("Label1", -1, 0, 1, 1, 56);
    hint.caption = "Type a name, then press Ask.";
    hint.fore_color = 1;
    auto& last_key = add<forms::Label>("Label2", -1, 1, 1, 1, 56);
    last_key.caption = "Last key: none";
    last_key.fore_color = 4;
    auto& text = add<forms::TextBox>("Text1", -1, 3, 1, 3, 30);
    text.framed = true;
    text.back_color = 15;
    text.key_down = [&last_key](int key_code, int shift) {
      last_key.set_caption("Last key: " + std::to_string(key_code) + " shift " + std::to_string(shift));
      last_key.refresh();
    };
    add<forms::CommandButton>("Command1", -1, 7, 10, 3, 12).caption = "&Ask";
    auto& ask = get<forms::CommandButton>("Command1");
    ask.click = [this] { ask_question(); };
    auto& exit = add<forms::CommandButton>("Command2", -1, 7, 30, 3, 12);
    exit.caption = "E&xit";
    exit.click = [this] { unload(); };
    auto& work = add<forms::CommandButton>("Command3", -1, 7, 44, 3, 12);
    work.caption = "&Work";
    work.click = [&hint] {
      hint.set_caption("Working");
      hint.refresh();
      std::this_thread::sleep_for(std::chrono::minutes(1));
      hint.set_caption("Work done");
      hint.refresh();
    };
  }

 private:
  void ask_question() {
    const int answer = ui().msgbox("Keep the name " + get<forms::TextBox>("Text1").text + "?",
                                   forms::kYesNo, "Question");
    std::ofstream(answer_path_) << answer << '\n';
  }

  std::string answer_path_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: forms_demo ANSWER-FILE\n";
    return 2;
  }
  forms::Ui ui(forms::make_default_backend());
  DemoForm form(ui, argv[1]);
  form.show();
  ui.run();
  ui.backend().shutdown();
  return 0;
}
