/*
 * Checks the message box through Ui::msgbox() rather than by calling MessageBox itself. The screen
 * tests queue events before the call, because the scripted backend throws as soon as the box asks
 * for one more than was queued; some of them also compare the screen as it stood when the box
 * waited. The line mode tests give a LineBackend string streams and check the answer, the text
 * written and the input left unread.
 */
#include "forms/msgbox.h"

#include <sstream>

#include <gtest/gtest.h>

#include "forms/line_backend.h"
#include "forms/test_form.h"

namespace forms {
namespace {


// Each case is a whole run of keys with the answer it must end in. Keys that answer nothing, such
// as Esc without an OK button or a letter no button has, must leave the box open for the next key.
TEST(MsgBox, KeysPickTheAnswer) {
  const Event enter = Event::key(kKeyReturn, 13), esc = Event::key(kKeyEscape, 27);
  const Event left = Event::key(kKeyLeft, 0), right = Event::key(kKeyRight, 0);
  const Event tab = Event::key(kKeyTab, 9), back_tab = Event::key(kKeyTab, 9, kShift);
  struct Case {
    int style;
    std::vector<Event> keys;
    int answer;
  };
  const Case cases[] = {
      {kOkOnly, {enter}, kOk},
      {kOkOnly, {esc}, kOk},
      {kOkOnly, {Event::character('o')}, kOk},
      {kAbortRetryIgnore, {enter}, kAbort},
      {kAbortRetryIgnore, {Event::character('r')}, kRetry},
      {kAbortRetryIgnore, {Event::key('I', 0, kAlt)}, kIgnore},
      {kAbortRetryIgnore, {esc, Event::character('I')}, kIgnore},
      {kAbortRetryIgnore, {left, enter}, kIgnore},
      {kAbortRetryIgnore, {back_tab, back_tab, Event::character(' ')}, kRetry},
      {kYesNo, {enter}, kYes},
      {kYesNo, {Event::character('n')}, kNo},
      {kYesNo, {Event::key('N', 0, kAlt)}, kNo},
      {kYesNo, {right, enter}, kNo},
      {kYesNo, {tab, tab, enter}, kYes},
      {kYesNo, {esc, Event::character('x'), enter}, kYes},
      {kYesNo | kQuestion, {Event::character('Y')}, kYes},
      {kYesNo | kQuestion, {Event::key(kKeyDown, 0), enter}, kNo},
  };
  for (const Case& c : cases) {
    ScriptedUi s;
    for (const Event& key : c.keys) s.keys->push(key);
    // c is a reference into the array, so the pointer difference is the index of the case; a copy
    // would make it meaningless.
    EXPECT_EQ(s.ui.msgbox("Question?", c.style), c.answer) << "style " << c.style << ", case " << (&c - cases);
    // An empty queue shows that the box did not answer before the last key.
    EXPECT_EQ(s.keys->pending(), 0u) << "case " << (&c - cases);
  }
}

TEST(MsgBox, EscapeAnswersNothingWithoutAnOkButton) {
  for (int style : {0 + kAbortRetryIgnore, 0 + kYesNo, kYesNo | kQuestion}) {
    ScriptedUi s;
    s.keys->push(Event::key(kKeyEscape, 27));
    // The exception is the sign of success: the box took Esc, stayed open and asked for another
    // event.
    EXPECT_THROW(s.ui.msgbox("Really?", style), ScriptExhausted) << style;
  }
}

// The first two events must give no answer, or the click on No is never reached. The box has 1 + 4
// = 5 rows from row 10, which puts the buttons on row 10 + 5 - 2 = 13.
TEST(MsgBox, AClickOnAButtonAnswers) {
  ScriptedUi s;
  s.keys->push(Event::click(0, 0));  // outside the box
  s.keys->type("\t");                // the focus moves, the click decides
  // "[ Yes ]  [ No ]" is 15 wide in a box of 19 at column 30: No at columns 41-46.
  s.keys->push(Event::click(13, 42));
  EXPECT_EQ(s.ui.msgbox("Short", kYesNo), kNo);
}

// Keeps the screen each time the box waits for a key.
class Recorder : public ScriptedBackend {
 public:
  // The pictures are taken before the event is fetched, so they show what the user would see while
  // deciding. shots has the text, screens also the colours.
  Event next_event() override {
    shots.push_back(snapshot());
    screens.push_back(screen());
    return ScriptedBackend::next_event();
  }
  std::vector<std::vector<std::string>> shots;
  std::vector<ScreenBuffer> screens;
};

TEST(MsgBox, IsDrawnCentredOverTheFormsAndGoesAway) {
  // The Ui owns the backend; this plain pointer is valid only as long as ui lives.
  auto* keys = new Recorder;
  Ui ui{std::unique_ptr<Backend>(keys)};
  TestForm form(ui, [](TestForm& f) { f.caption = "Back"; });
  form.show();
  keys->type("\r");
  ASSERT_EQ(ui.msgbox("Disk is full.\r\nRetry the copy?", kAbortRetryIgnore, "File Error"), kAbort);
  // One Enter answers the box, so it waited, and was recorded, exactly once.
  ASSERT_EQ(keys->shots.size(), 1u);
  const auto& shot = keys->shots[0];
  // 36 columns: the buttons, a blank and the frame on either side; 6 rows high.
  const std::string left = "│" + std::string(21, ' '), right = std::string(21, ' ') + "│";
  EXPECT_EQ(shot[0], "┌" + repeat("─", 36) + " Back " + repeat("─", 36) + "┐");
  // Six rows give top (25 - 6) / 2 = 9, and 36 columns give left (80 - 36) / 2 = 22: the form's
  // own frame and 21 blanks come before the box.
  EXPECT_EQ(shot[9], left + "╔═══════════ File Error ═══════════╗" + right);
  EXPECT_EQ(shot[10], left + "║ Disk is full.                    ║" + right);
  EXPECT_EQ(shot[11], left + "║ Retry the copy?                  ║" + right);
  EXPECT_EQ(shot[12], left + "║                                  ║" + right);
  EXPECT_EQ(shot[13], left + "║ [ Abort ]  [ Retry ]  [ Ignore ] ║" + right);
  EXPECT_EQ(shot[14], left + "╚" + repeat("═", 34) + "╝" + right);
  EXPECT_EQ(keys->shots[0][15], "│" + std::string(78, ' ') + "│");
  // The default button has the focus colours, the others the button colours.
  EXPECT_EQ(keys->screens[0].at(13, 26).bg, 0);
  // The buttons start at column 22 + 2 = 24, so column 26 is the A of Abort; Retry starts at 24 +
  // 9 + 2 = 35, and column 37 is its R.
  EXPECT_EQ(keys->screens[0].at(13, 37).bg, 7);
  // After the answer the box is gone.
  EXPECT_EQ(keys->snapshot()[10], "│" + std::string(78, ' ') + "│");
}

TEST(MsgBox, LongTextWrapsWithinSeventyColumns) {
  auto* keys = new Recorder;
  Ui ui{std::unique_ptr<Backend>(keys)};
  keys->type("\r");
  ui.msgbox(std::string(150, 'x'));
  const auto& shot = keys->shots[0];
  // Columns 5 to 74, rows 9 to 15: three lines of text of 66, 66 and 18 characters.
  EXPECT_EQ(shot[8], "");
  // Snapshots cut trailing blanks but keep leading ones, so the five columns on the left show and
  // those on the right do not.
  EXPECT_EQ(shot[9], "     ╔" + repeat("═", 68) + "╗");
  EXPECT_EQ(shot[10], "     ║ " + std::string(66, 'x') + " ║");
  EXPECT_EQ(shot[11], "     ║ " + std::string(66, 'x') + " ║");
  EXPECT_EQ(shot[12], "     ║ " + std::string(18, 'x') + std::string(48, ' ') + " ║");
  EXPECT_EQ(shot[15], "     ╚" + repeat("═", 68) + "╝");
  EXPECT_EQ(shot[16], "");
}

// The backend works on these streams by reference, so ui is declared last: it is built after them
// and destroyed before them.
struct LineBox {
  std::istringstream in;
  std::ostringstream out, err;
  Ui ui;
  explicit LineBox(const std::string& input, bool prompts = false)
      : in(input), ui(std::make_unique<LineBackend>(in, out, err, prompts)) {}
};

TEST(MsgBoxLineMode, WritesTitleAndTextAndReadsTheAnswer) {
  struct Case {
    const char* input;
    int style;
    int answer;
    const char* left;  // input not read
  };
  const Case cases[] = {
      {"\nmore\n", kYesNo, kYes, "more\n"},
      {"", kYesNo, kYes, ""},
      {"no thanks\n", kYesNo, kNo, ""},
      {"Y\n", kYesNo | kQuestion, kYes, ""},
      {"i", kAbortRetryIgnore, kIgnore, ""},
      // A line that names no button takes the default; the next line is left.
      {"x\n?\nr\ni\n", kAbortRetryIgnore, kAbort, "?\nr\ni\n"},
      {"zzz\nn\n", kYesNo, kYes, "n\n"},
      {" n\n", kYesNo, kYes, ""},
      {"1\nr\n", kYesNo | kNoAtEndOfInput, kYes, "r\n"},
      {"ok\n", kOkOnly, kOk, ""},
      {"\r\n", kOkOnly, kOk, ""},
      // A question after a failure: the end of input stops, an answer is kept.
      {"", kYesNo | kNoAtEndOfInput, kNo, ""},
      {"\n", kYesNo | kNoAtEndOfInput, kYes, ""},
      {"y\n", kYesNo | kNoAtEndOfInput, kYes, ""},
  };
  for (const Case& c : cases) {
    LineBox box(c.input);
    EXPECT_EQ(box.ui.msgbox("Disk full\r\nTry again?", c.style, "File Error"), c.answer) << c.input;
    // The text goes to the error stream, with "\r\n" turned into "\n", and the output stream stays
    // empty.
    EXPECT_EQ(box.err.str(), "[File Error]\nDisk full\nTry again?\n");
    EXPECT_EQ(box.out.str(), "");
    // Reads straight from the stream buffer, which works even after the end of input has set the
    // stream's flags. What is left proves that a question takes one line at most.
    std::string rest(std::istreambuf_iterator<char>(box.in), {});
    EXPECT_EQ(rest, c.left) << c.input;
  }
}

// With prompts on, the buttons follow the text without a line end, and the flags beside the button
// style leave no trace in the prompt.
TEST(MsgBoxLineMode, APromptNamesTheButtonsAfterTheText) {
  const std::pair<int, const char*> cases[] = {
      {kOkOnly, "[O]K? "},
      {kAbortRetryIgnore, "[A]bort/[R]etry/[I]gnore? "},
      {kYesNo | kQuestion | kNoAtEndOfInput, "[Y]es/[N]o? "},
  };
  for (const auto& [style, prompt] : cases) {
    LineBox box("\n", true);
    box.ui.msgbox("Go on?", style, "Check");
    EXPECT_EQ(box.err.str(), std::string("[Check]\nGo on?\n") + prompt);
    EXPECT_EQ(box.out.str(), "");
  }
}

TEST(MsgBoxLineMode, NoTitleNoTitleLineAndTextAsUtf8) {
  LineBox box("");
  // 0x82 is é in code page 850. The blank after it also ends the hex escape, which would otherwise
  // take in a following c. The empty input ends the question with its default.
  box.ui.msgbox("Caf\x82 closed.");
  EXPECT_EQ(box.err.str(), "Café closed.\n");
}

}  // namespace
}  // namespace forms
