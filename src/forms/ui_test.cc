/*
 * Drives the event loop through two kinds of backend. The screen tests queue keys and events on a
 * scripted one, then look at the forms, the picture and the count of events left over. The line
 * mode tests put a LineBackend on string streams, so that input and both outputs can be compared
 * as text. Input is queued before the loop starts, because run() and show_modal() return only when
 * their forms are gone or an exception passes through.
 */
#include "forms/ui.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "forms/line_backend.h"
#include "forms/test_form.h"

namespace forms {
namespace {

// A form of one text box and a Done button that unloads the form.
void build_entry(TestForm& f) {
  f.height = 6;
  f.width = 30;
  f.put<TextBox>("Text1", -1, 0, 0, 1, 20);
  auto& done = f.put<CommandButton>("Done", -1, 2, 0, 1, 10);
  done.caption = "&Done";
  done.click = [&f] { f.unload(); };
}

TEST(UiRun, ServesTheActiveFormUntilNoFormIsShown) {
  ScriptedUi s;
  TestForm back(s.ui, build_entry), front(s.ui, build_entry);
  back.show();
  front.show();
  // These keys reach `front`, the last form shown, until Alt+D presses its Done button. The rest
  // then go to `back`, where Tab moves to Done and Enter presses it.
  s.keys->type("ab");
  s.keys->push(Event::key('D', 0, kAlt));
  s.keys->type("cd\t\r");
  s.ui.run();
  EXPECT_EQ(front.get<TextBox>("Text1").text, "ab");
  EXPECT_EQ(back.get<TextBox>("Text1").text, "cd");
  EXPECT_EQ(s.keys->pending(), 0u);
}

TEST(UiRun, RunModalReturnsWhenItsFormIsUnloaded) {
  ScriptedUi s;
  TestForm main_form(s.ui, build_entry), dialog(s.ui, build_entry);
  main_form.show();
  // Tab and Enter press Done after the x, so the nine characters of "left over" stay queued for
  // the next reader.
  s.keys->type("x\t\rleft over");
  dialog.show_modal();
  EXPECT_FALSE(dialog.loaded());
  EXPECT_EQ(dialog.get<TextBox>("Text1").text, "x");
  EXPECT_EQ(s.ui.active_form(), &main_form);
  EXPECT_EQ(s.keys->pending(), 9u);
}

TEST(UiRun, AnEmptyScriptStopsTheLoop) {
  ScriptedUi s;
  TestForm form(s.ui, build_entry);
  form.show();
  // The form is still shown when the script runs out, so the exception is what ends the loop.
  EXPECT_THROW(s.ui.run(), ScriptExhausted);
}

TEST(UiRun, CloseUnloadsOnlyAFormWithAControlBox) {
  ScriptedUi s;
  int unloads = 0;
  TestForm form(s.ui, build_entry);
  form.unload_event = [&](int&) { ++unloads; };
  form.show();
  // Without a control box, neither Close nor Alt+F4 unloads the form or runs its unload event; the
  // final count of 1 comes from the Close pushed later.
  form.handle_event(Event{Event::Type::Close});
  form.handle_event(Event::key(kKeyF1 + 3, 0, kAlt));
  EXPECT_TRUE(form.loaded());
  form.control_box = true;
  s.keys->push(Event{Event::Type::Close});
  s.ui.run();
  EXPECT_FALSE(form.loaded());
  EXPECT_EQ(unloads, 1);
}

TEST(UiScreen, MousePointerHideShowAndClear) {
  ScriptedUi s;
  TestForm form(s.ui, [](TestForm& f) {
    f.caption = "Main";
    f.height = 3;
    f.width = 10;
  });
  form.show();
  const std::string drawn = s.keys->snapshot()[0];
  // The top edge fills the width of 10: two corners, two dashes and the caption with a blank on
  // either side.
  EXPECT_EQ(drawn, "┌─ Main ─┐");
  s.ui.set_mouse_pointer(11);
  EXPECT_TRUE(s.keys->busy());
  EXPECT_EQ(s.ui.mouse_pointer(), 11);
  s.ui.set_mouse_pointer(0);
  EXPECT_FALSE(s.keys->busy());

  s.ui.hide_all_forms();
  EXPECT_EQ(s.keys->suspends(), 1);
  EXPECT_EQ(s.keys->snapshot()[0], "");
  form.refresh();  // nothing is drawn over the child program
  EXPECT_EQ(s.keys->snapshot()[0], "");
  s.ui.show_all_forms();
  EXPECT_EQ(s.keys->snapshot()[0], drawn);

  s.ui.beep();
  EXPECT_EQ(s.keys->beeps(), 1);
  // This empties the picture but leaves the form attached, so a later redraw would bring it back.
  s.ui.clear_screen();
  EXPECT_EQ(s.keys->snapshot_text(), std::string(24, '\n'));
}

// The streams are declared before `ui` because members are built in that order and the backend is
// handed the streams; they also outlive it.
struct LineUi {
  std::istringstream in;
  std::ostringstream out, err;
  Ui ui;
  explicit LineUi(const std::string& input, bool prompts = false)
      : in(input), ui(std::make_unique<LineBackend>(in, out, err, prompts)) {}
};

// A form that asks a Yes/No question for the line "ask" and logs the answer and
// every other line; its prompt is "next: ".
class Asking : public TestForm {
 public:
  explicit Asking(Ui& ui) : TestForm(ui, [](TestForm&) {}) {}
  void line_input(std::string_view line) override {
    if (line == "ask") {
      // The box reads from the same input while this line is still being handled, so the next line
      // answers it and does not reach the form.
      log.push_back(ui().msgbox("Sure?", kYesNo) == kYes ? "Yes" : "No");
    } else {
      log.emplace_back(line);
    }
  }
  std::string line_prompt() const override { return "next: "; }
  std::vector<std::string> log;
};

TEST(UiLineMode, AMessageBoxTakesExactlyOneLineAndTheFormTheRest) {
  struct Case {
    const char* input;
    std::vector<std::string> log;
  } cases[] = {
      {"ask\nn\nafter\n", {"No", "after"}},
      {"ask\nmaybe\nn\n", {"Yes", "n"}},  // names no button: the default
      {"ask\n\nask\n", {"Yes", "Yes"}},     // the end of input answers the default
      {"ask\nask\nn\n", {"Yes", "n"}},
  };
  // In the last case the second "ask" answers the box: it names no button, so the default Yes is
  // taken, and "n" goes to the form.
  for (const Case& c : cases) {
    LineUi line(c.input);
    Asking form(line.ui);
    form.show();
    line.ui.run();
    EXPECT_EQ(form.log, c.log) << c.input;
  }
}

TEST(UiLineMode, EachWaitShowsItsPromptOnlyWhenPromptsAreOn) {
  for (bool prompts : {true, false}) {
    LineUi line("a\nask\ny\n", prompts);
    Asking form(line.ui);
    form.show();
    line.ui.run();
    // The form waits three times and the box once; the last "next: " belongs to the read that
    // finds the end of input. The question itself is written with prompts off too.
    EXPECT_EQ(line.err.str(), prompts ? "next: next: Sure?\n[Y]es/[N]o? next: " : "Sure?\n");
    EXPECT_EQ(line.out.str(), "");
  }
}

TEST(UiLineMode, LinesAreTypedIntoTheFocusedControlAndTheEndUnloads) {
  LineUi line("first\nsecond\n");
  std::vector<std::string> entered;
  int unloads = 0;
  TestForm form(line.ui, [&](TestForm& f) {
    auto& box = f.put<TextBox>("Text1", -1, 0, 0, 1, 20);
    box.key_press = [&box, &entered](int& ascii) {
      if (ascii != kKeyReturn) return;
      entered.push_back(box.text);
      // Emptied so that the next line does not run on from this one, as in "firstsecond".
      box.text.clear();
    };
  });
  form.unload_event = [&](int&) { ++unloads; };
  form.show();
  line.ui.run();
  EXPECT_EQ(entered, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(unloads, 1);
  EXPECT_FALSE(form.loaded());
}

// A form whose own line handling ignores the end of input.
class Stubborn : public TestForm {
 public:
  using TestForm::TestForm;
  // Leaves the form loaded, so the unload has to come from the event loop.
  void line_end() override { ++ends; }
  int ends = 0;
};

TEST(UiLineMode, AFormThatStaysAtTheEndOfInputIsUnloaded) {
  LineUi line("");
  Stubborn form(line.ui, [](TestForm&) {});
  form.show_modal();
  EXPECT_EQ(form.ends, 1);
  EXPECT_FALSE(form.loaded());
}

TEST(UiLineMode, AReportingLabelWritesEachNewCaption) {
  LineUi line("");
  TestForm form(line.ui, [](TestForm& f) {
    f.put<Label>("Label1", -1, 0, 0, 1, 20).reports = true;
    f.put<Label>("Label2", -1, 1, 0, 1, 20);
  });
  form.show();
  form.get<Label>("Label1").set_caption("Selected configuration does NOT exist");
  // Setting the same caption again reports it again, while the empty caption below writes nothing.
  form.get<Label>("Label1").set_caption("Selected configuration does NOT exist");
  form.get<Label>("Label1").set_caption("");
  form.get<Label>("Label2").set_caption("quiet");
  // Byte 0x82 is é in code page 850, and the CR LF becomes a blank so that the report stays on one
  // line.
  form.get<Label>("Label1").set_caption("Caf\x82\r\nclosed");
  EXPECT_EQ(line.err.str(),
            "Selected configuration does NOT exist\nSelected configuration does NOT exist\nCafé closed\n");
  EXPECT_EQ(line.out.str(), "");
}

TEST(UiLineMode, TheStreamsCarryUtf8AndLinesComeBackInCodePage850) {
  LineUi line("Caf\xC3\xA9\r\nend");
  line.ui.write_out("\x82t\x82\n");
  EXPECT_EQ(line.out.str(), "\xC3\xA9t\xC3\xA9\n");
  // A control character of a setting reaches no terminal as it is.
  line.ui.write_out("Red\x1b[2J\n");
  line.ui.write_err("Red\x1b[2J\n");
  EXPECT_EQ(line.out.str(), "\xC3\xA9t\xC3\xA9\nRed\\x1b[2J\n");
  EXPECT_EQ(line.err.str(), "Red\\x1b[2J\n");
  // Reading drops the CR LF and turns the two UTF-8 bytes of é back into the single byte 0x82.
  EXPECT_EQ(line.ui.backend().read_line(""), std::optional<std::string>("Caf\x82"));
  // A last line without a line end still counts as a line; the end of input shows on the read
  // after it.
  EXPECT_EQ(line.ui.backend().read_line(""), std::optional<std::string>("end"));
  EXPECT_EQ(line.ui.backend().read_line(""), std::nullopt);
}

}  // namespace
}  // namespace forms
