/*
 * Runs a Form against a scripted Ui and checks what it draws, where the focus and the keys go, and
 * how often its load and unload events run. Each test gives TestForm a function that serves as its
 * design, so the controls exist only after load() or show(). Events are handed straight to
 * handle_event(), and drawing is read back from the scripted screen as text rows or single cells.
 * ScriptedUi is declared before the form in each test because the form's destructor still calls
 * the Ui to detach itself.
 */
#include "forms/form.h"

#include <gtest/gtest.h>

#include "dos/error.h"
#include "forms/test_form.h"

namespace forms {
namespace {


std::string blanks(int n) { return std::string(n, ' '); }

// A form of every kind of control, corner at screen row 1, column 2.
void build_sampler(TestForm& f) {
  f.caption = "Demo";
  f.top = 1;
  f.left = 2;
  f.height = 14;
  f.width = 40;
  // The numbers after the name are index, top, left, height and width, counted from the inner
  // corner of the form's frame.
  f.put<Label>("Label1", -1, 0, 0, 1, 10).caption = "Hello";
  f.put<TextBox>("Text1", -1, 1, 0, 3, 12).framed = true;
  f.get<TextBox>("Text1").text = "abc";
  f.put<CommandButton>("Go", -1, 1, 20, 3, 10).caption = "&Go";
  auto& rows = f.put<TextBox>("Rows", -1, 4, 0, 4, 14);
  rows.framed = rows.multi_line = rows.scroll_bar = true;
  // The box is 14 wide; the frame takes two columns and the scroll bar one, which leaves 11. "one
  // two three" needs 13, so the text breaks after "two" and fills the two lines inside the frame.
  rows.text = "one two three four";
  f.put<CommandButton>("Exit", -1, 5, 20, 1, 12).caption = "E&xit";
  auto& list = f.put<ListBox>("List1", -1, 8, 20, 4, 12);
  // Set before the items are added, so that "A", added second, is put in front of "b".
  list.sorted = true;
  list.add_item("b");
  list.add_item("A");
  auto& note = f.put<Label>("Label2", -1, 9, 0, 3, 10);
  // The line break splits off "Top", and the rest is wrapped at width 10 into "wrap this" and
  // "now". Centring puts (10 - 3) / 2 = 3 blanks before the short lines.
  note.caption = "Top\r\nwrap this now";
  note.centred = true;
}

TEST(FormDraw, EveryKindOfControlStandsAtItsDesignPosition) {
  ScriptedUi s;
  TestForm form(s.ui, build_sampler);
  form.show();

  const std::string side = "  │", edge = "│";
  // Row 0 is empty because the form's top is 1, and the two leading blanks are its left of 2. A
  // control's screen row is its own top plus 2: the Exit button at row 5 stands in row 7.
  const std::vector<std::string> expected = {
      "",
      "  ┌" + repeat("─", 16) + " Demo " + repeat("─", 16) + "┐",
      side + "Hello" + blanks(33) + edge,
      side + "┌" + repeat("─", 10) + "┐" + blanks(8) + "┌" + repeat("─", 8) + "┐" + blanks(8) + edge,
      side + "│abc       │" + blanks(8) + "│   Go   │" + blanks(8) + edge,
      side + "└" + repeat("─", 10) + "┘" + blanks(8) + "└" + repeat("─", 8) + "┘" + blanks(8) + edge,
      side + "┌" + repeat("─", 12) + "┐" + blanks(24) + edge,
      side + "│one two    █│" + blanks(8) + "[ Exit ]" + blanks(8) + edge,
      side + "│three four ░│" + blanks(24) + edge,
      side + "└" + repeat("─", 12) + "┘" + blanks(24) + edge,
      side + blanks(20) + "┌" + repeat("─", 10) + "┐" + blanks(6) + edge,
      side + "   Top" + blanks(14) + "│A         │" + blanks(6) + edge,
      side + "wrap this" + blanks(11) + "│b         │" + blanks(6) + edge,
      side + "   now" + blanks(14) + "└" + repeat("─", 10) + "┘" + blanks(6) + edge,
      "  └" + repeat("─", 38) + "┘",
  };
  const std::vector<std::string> shot = s.keys->snapshot();
  ASSERT_EQ(shot.size(), 25u);
  for (std::size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(shot[r], expected[r]) << "row " << r;
  // Rows come back without trailing blanks, so a row the form does not reach is an empty string.
  for (std::size_t r = expected.size(); r < shot.size(); ++r) EXPECT_EQ(shot[r], "") << "row " << r;

  // Colours: the form's own, the focused box's cursor after its text inverted,
  // and the access letter marked.
  const ScreenBuffer& screen = s.keys->screen();
  // A cell is character, foreground, background. The form's inner corner is row 2, column 3, where
  // the label's first letter stands.
  EXPECT_EQ(screen.at(2, 3), (Cell{'H', 0, 7}));
  // Text1 has its text from row 4, column 4 on, inside its own frame; "abc" fills columns 4 to 6
  // and the cursor takes column 7.
  EXPECT_EQ(screen.at(4, 7), (Cell{' ', 7, 0}));
  EXPECT_EQ(screen.at(4, 27).fg, 15);
  EXPECT_EQ(screen.at(4, 28).fg, 0);

  // The focused button in the focus colours; a focused multi-line box shows
  // its cursor at the start of its text.
  form.handle_event(Event::key(kKeyTab, kKeyTab));
  s.ui.redraw();
  EXPECT_EQ(s.keys->screen().at(4, 28), (Cell{'o', 15, 1}));
  // The cell that held the cursor is back in plain colours once the focus has left the box.
  EXPECT_EQ(s.keys->screen().at(4, 7), (Cell{' ', 0, 7}));
  form.handle_event(Event::key(kKeyTab, kKeyTab));
  s.ui.redraw();
  // The second Tab reaches Rows, whose top is 4: inside its frame the text starts at screen row 2
  // + 4 + 1 = 7, column 4.
  EXPECT_EQ(s.keys->screen().at(7, 4), (Cell{'o', 7, 0}));
  EXPECT_EQ(s.keys->screen().at(4, 28), (Cell{'o', 0, 7}));
}

TEST(FormDraw, HiddenControlsAndMovedFormsDrawWhereTheyShould) {
  ScriptedUi s;
  TestForm form(s.ui, [](TestForm& f) {
    f.top = 0;
    f.left = 0;
    f.height = 5;
    f.width = 20;
    f.put<Label>("Shown", -1, 0, 0, 1, 8).caption = "shown";
    f.put<Label>("Hidden", -1, 1, 0, 1, 8).caption = "hidden";
  });
  form.show();
  // Changing visible draws nothing; the move() that follows redraws a shown form, so one redraw
  // shows both changes.
  form.get<Label>("hidden").visible = false;
  form.move(10, 3);
  const auto shot = s.keys->snapshot();
  // The form stood at row 0 before the move, so an empty row here means that nothing of the old
  // picture is left.
  EXPECT_EQ(shot[0], "");
  EXPECT_EQ(shot[3], blanks(10) + "┌" + repeat("─", 18) + "┐");
  EXPECT_EQ(shot[4], blanks(10) + "│shown" + blanks(13) + "│");
  EXPECT_EQ(shot[5], blanks(10) + "│" + blanks(18) + "│");

  // A form moved past the edges is cut off there.
  form.move(76, 22);
  // From column 76 of 80 only the corner and three cells of the edge fit; from row 22 of 25 only
  // the form's first three rows do.
  EXPECT_EQ(s.keys->snapshot()[22], blanks(76) + "┌───");
  EXPECT_EQ(s.keys->snapshot()[24], blanks(76) + "│");
}

TEST(FormControls, AreFoundByNameIgnoringCaseAndByIndex) {
  ScriptedUi s;
  TestForm form(s.ui, [](TestForm& f) {
    for (int i = 0; i < 3; ++i) f.put<TextBox>("Text1", i, i, 0, 1, 5);
    f.put<Label>("Label1", -1, 4, 0, 1, 5);
  });
  form.load();
  EXPECT_EQ(form.control("TEXT1", 2).index(), 2);
  EXPECT_EQ(&form.control("text1", 0), form.controls()[0].get());
  EXPECT_EQ(&form.get<Label>("label1"), form.controls()[3].get());
  // Four ways to miss: an array control asked for without an index, an index past the last
  // element, an index for a control outside an array, and an unknown name.
  for (auto [name, index] : {std::pair{"Text1", -1}, {"Text1", 3}, {"Label1", 0}, {"Nothing", -1}}) {
    try {
      form.control(name, index);
      ADD_FAILURE() << name << " " << index << " was found";
    } catch (const dos::Error& e) {
      // The number is written out, so a change to the value of kControlNotFound fails here.
      EXPECT_EQ(e.code(), 730);
    }
  }
}

// Labels, hidden and disabled controls are passed over.
void build_focus_order(TestForm& f) {
  // Of the six controls only First, Button and List can take the focus, and the tests below count
  // on that.
  f.put<Label>("Label1", -1, 0, 0, 1, 5);
  f.put<TextBox>("First", -1, 1, 0, 1, 5);
  f.put<TextBox>("Hidden", -1, 2, 0, 1, 5).visible = false;
  f.put<CommandButton>("Disabled", -1, 3, 0, 1, 5).enabled = false;
  f.put<CommandButton>("Button", -1, 4, 0, 1, 5);
  f.put<ListBox>("List", -1, 5, 0, 3, 5);
}

TEST(FormFocus, TabFollowsTheDesignOrderOverFocusableControls) {
  ScriptedUi s;
  TestForm form(s.ui, build_focus_order);
  form.show();
  auto focus = [&] { return form.focused() == nullptr ? std::string("none") : form.focused()->name(); };
  EXPECT_EQ(focus(), "First");
  const Event tab = Event::key(kKeyTab, kKeyTab), back_tab = Event::key(kKeyTab, kKeyTab, kShift);
  std::vector<std::string> forward, backward;
  // Three steps over three focusable controls go once round, so the focus is back on First when
  // the backward round begins.
  for (int i = 0; i < 3; ++i) {
    form.handle_event(tab);
    forward.push_back(focus());
  }
  for (int i = 0; i < 3; ++i) {
    form.handle_event(back_tab);
    backward.push_back(focus());
  }
  EXPECT_EQ(forward, (std::vector<std::string>{"Button", "List", "First"}));
  EXPECT_EQ(backward, (std::vector<std::string>{"List", "Button", "First"}));

  // A control hidden while it has the focus gives it up to the next one.
  form.get<TextBox>("First").visible = false;
  form.get<Label>("Label1").set_focus();
  // The focus leaves the hidden box only when an event arrives: handle_event() searches on from
  // First, passes the hidden box and the disabled button, and settles on Button before the key is
  // delivered.
  form.handle_event(Event::character('x'));
  EXPECT_EQ(focus(), "Button");
}

TEST(FormKeys, KeyPressMayReplaceOrDiscardTheCharacter) {
  ScriptedUi s;
  std::vector<std::string> log;
  TestForm form(s.ui, [&](TestForm& f) {
    auto& box = f.put<TextBox>("Text1", -1, 0, 0, 1, 20);
    box.key_down = [&](int code, int shift) { log.push_back("down " + std::to_string(code) + "/" + std::to_string(shift)); };
    box.key_up = [&](int code, int) { log.push_back("up " + std::to_string(code)); };
    box.key_press = [&](int& ascii) {
      log.push_back("press " + std::to_string(ascii));
      // Setting the character to 0 discards it, yet the box still counts as having used the key,
      // so the form's own handler is not called. Backspace has to pass unchanged, or it would turn
      // into a star instead of erasing one.
      if (ascii >= '0' && ascii <= '9') ascii = 0;  // digits are discarded
      else if (ascii != kKeyBack) ascii = '*';      // everything else shows as a star
    };
  });
  int form_keys = 0;
  form.key_press_event = [&](int&) { ++form_keys; };
  form.show();
  // The letters give three stars, the digits nothing, and the backspace takes one star away; the Q
  // that follows makes it three again.
  for (char c : std::string("a1b2c\b")) form.handle_event(Event::character(c));
  form.handle_event(Event::character('Q', kShift));
  EXPECT_EQ(form.get<TextBox>("Text1").text, "***");
  EXPECT_EQ(form_keys, 0);
  // The handlers run in the order down, press, up. Down and up get the key code, 65 for the A key,
  // while press gets the character, 97 for "a".
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 3),
            (std::vector<std::string>{"down 65/0", "press 97", "up 65"}));
  EXPECT_EQ(log.back(), "up 81");
  EXPECT_EQ(log[log.size() - 3], "down 81/1");
}

TEST(FormKeys, ATextBoxWithoutHandlerTypesAndErases) {
  ScriptedUi s;
  TestForm form(s.ui, [](TestForm& f) { f.put<TextBox>("Text1", -1, 0, 0, 1, 20); });
  form.show();
  // The backspace removes the b, which leaves "acd"; neither Enter nor the Left key adds anything
  // to a single-line box.
  for (char c : std::string("ab\bcd\r")) form.handle_event(Event::character(c));
  form.handle_event(Event::key(kKeyLeft, 0));
  EXPECT_EQ(form.get<TextBox>("Text1").text, "acd");
}

TEST(FormKeys, UpAndDownScrollAMultiLineBoxWithinItsText) {
  ScriptedUi s;
  TestForm form(s.ui, [](TestForm& f) {
    f.framed = false;
    auto& box = f.put<TextBox>("Text1", -1, 0, 0, 4, 6);
    // Inside the frame the box has two rows of four columns, one of them the scroll bar. Three
    // columns hold only one word, so the text makes five lines.
    box.framed = box.multi_line = box.scroll_bar = true;
    box.text = "l0 l1 l2 l3 l4";
  });
  form.show();
  for (int i = 0; i < 10; ++i) form.handle_event(Event::key(kKeyDown, 0));
  form.handle_event(Event::key(kKeyUp, 0));
  s.ui.redraw();
  const auto shot = s.keys->snapshot();
  EXPECT_EQ(shot[1], "│l2 ░│");  // lines 2 and 3 of 0 to 4
  EXPECT_EQ(shot[2], "│l3 █│");
}

TEST(FormKeys, KeysNoControlUsesGoToTheForm) {
  ScriptedUi s;
  std::string form_keys;
  int clicks = 0;
  TestForm form(s.ui, [&](TestForm& f) {
    f.put<CommandButton>("Plain", -1, 0, 0, 1, 10).click = [&] { ++clicks; };
  });
  form.key_press_event = [&](int& ascii) { form_keys += static_cast<char>(ascii); };
  form.show();
  form.handle_event(Event::character('7'));  // the button has no KeyPress
  // This hides the only control, so the focus search at the next event finds nothing and leaves
  // focused() null.
  form.get<CommandButton>("Plain").visible = false;
  form.handle_event(Event::character('8'));  // nothing has the focus
  EXPECT_EQ(form_keys, "78");
  EXPECT_EQ(clicks, 0);
}

TEST(FormKeys, EnterSpaceAndAltLetterClickButtons) {
  ScriptedUi s;
  std::vector<std::string> log;
  TestForm form(s.ui, [&](TestForm& f) {
    auto& consuming = f.put<CommandButton>("Consuming", -1, 0, 0, 1, 10);
    consuming.caption = "&One";
    consuming.click = [&] { log.push_back("click one"); };
    consuming.key_press = [&](int& ascii) {
      log.push_back("press " + std::to_string(ascii));
      // Clearing the character does not hold back the click: Enter and space run key_press first
      // and then click all the same.
      ascii = 0;
    };
    auto& two = f.put<CommandButton>("Two", -1, 1, 0, 1, 10);
    two.caption = "E&xit";
    two.click = [&] { log.push_back("click two"); };
    auto& hidden = f.put<CommandButton>("Hidden", -1, 2, 0, 1, 10);
    hidden.caption = "&Hidden";
    hidden.visible = false;
    hidden.click = [&] { log.push_back("click hidden"); };
  });
  form.show();
  form.handle_event(Event::character('\r'));
  form.handle_event(Event::character(' '));
  form.handle_event(Event::character('q'));
  // Alt with a letter is looked up among the buttons before the focused control sees the key, so
  // "click two" comes without a "press" entry, and the focus moves to Two.
  form.handle_event(Event::key('X', 0, kAlt));
  // A hidden button cannot take the focus, so its access letter is passed over and the log stays
  // as it was.
  form.handle_event(Event::key('H', 0, kAlt));
  EXPECT_EQ(log, (std::vector<std::string>{"press 13", "click one", "press 32", "click one", "press 113",
                                           "click two"}));
  EXPECT_EQ(form.focused()->name(), "Two");
}

TEST(FormKeys, ADisabledFormTakesNoInput) {
  ScriptedUi s;
  TestForm form(s.ui, [](TestForm& f) { f.put<TextBox>("Text1", -1, 0, 0, 1, 20); });
  form.show();
  form.enabled = false;
  // A key that arrives while the form is disabled is dropped, not kept for later: only the b ends
  // up in the box.
  form.handle_event(Event::character('a'));
  form.enabled = true;
  form.handle_event(Event::character('b'));
  EXPECT_EQ(form.get<TextBox>("Text1").text, "b");
}

TEST(FormClick, ClickFocusesAndPressesTheControlUnderIt) {
  ScriptedUi s;
  int clicks = 0;
  TestForm form(s.ui, [&](TestForm& f) {
    f.top = 2;
    f.left = 4;
    f.put<TextBox>("Text1", -1, 0, 0, 1, 10);
    f.put<CommandButton>("Button", -1, 1, 0, 1, 10).click = [&] { ++clicks; };
    auto& list = f.put<ListBox>("List", -1, 2, 0, 4, 10);
    for (const char* item : {"a", "b", "c"}) list.add_item(item);
  });
  form.show();
  // The form's corner is at row 2, column 4, so its inner corner is row 3, column 5; the click
  // lands on row 1, column 0 inside, the button's first cell.
  form.handle_event(Event::click(4, 5));  // button row 1 inside the frame at row 2
  EXPECT_EQ(clicks, 1);
  // The list starts at screen row 5 with its frame, so its items stand from row 6 on, and row 7 is
  // index 1.
  form.handle_event(Event::click(7, 6));  // the list's second line
  EXPECT_EQ(form.focused()->name(), "List");
  EXPECT_EQ(form.get<ListBox>("List").selected_index, 1);
  // The point is inside the form but hits no control, so handle_click() finds nothing to call and
  // the focus stays.
  form.handle_event(Event::click(20, 70));  // outside every control
  EXPECT_EQ(form.focused()->name(), "List");
}

TEST(FormLifecycle, LoadBuildsTheDesignAndRaisesLoadOnce) {
  ScriptedUi s;
  int designs = 0, loads = 0;
  TestForm form(s.ui, [&](TestForm& f) {
    ++designs;
    f.put<TextBox>("Text1", -1, 0, 0, 1, 5);
  });
  form.load_event = [&] { ++loads; };
  form.load();
  form.get<TextBox>("Text1").text = "kept";
  // show() calls load() again, which returns at once for a loaded form, so the text set before it
  // survives.
  form.show();
  EXPECT_EQ(designs, 1);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(form.get<TextBox>("Text1").text, "kept");
  EXPECT_EQ(s.ui.active_form(), &form);
  form.unload();
  form.show();  // a new load starts from the design again
  EXPECT_EQ(designs, 2);
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(form.get<TextBox>("Text1").text, "");
  // The old text box is kept by the form after the reload, but no longer among controls(), where
  // lookup and drawing would find it.
  EXPECT_EQ(form.controls().size(), 1u);
}

TEST(FormLifecycle, UnloadRaisesUnloadOnce) {
  ScriptedUi s;
  int unloads = 0;
  TestForm form(s.ui, [](TestForm&) {});
  form.unload_event = [&](int&) {
    ++unloads;
    EXPECT_TRUE(form.unloading());
    // on_unload() is still running here, so this call must return without raising the event a
    // second time; otherwise the two would call each other without end.
    form.unload();  // as a program end started from Unload does
  };
  form.unload();  // never loaded
  EXPECT_EQ(unloads, 0);
  form.show();
  form.unload();
  form.unload();
  EXPECT_EQ(unloads, 1);
  EXPECT_FALSE(form.loaded());
  EXPECT_FALSE(form.shown());
  EXPECT_FALSE(form.unloading());
  EXPECT_EQ(s.ui.active_form(), nullptr);
}

TEST(FormLifecycle, AnUnloadThatThrowsStillTakesTheFormAway) {
  ScriptedUi s;
  TestForm form(s.ui, [](TestForm&) {});
  form.unload_event = [](int&) { throw std::runtime_error("program end"); };
  form.show();
  // The exception reaches the caller only after the form has been detached, so the Ui is not left
  // with an unloaded form as its active one.
  EXPECT_THROW(form.unload(), std::runtime_error);
  EXPECT_FALSE(form.loaded());
  EXPECT_EQ(s.ui.active_form(), nullptr);
}

TEST(FormLifecycle, ACancelledUnloadKeepsTheForm) {
  ScriptedUi s;
  TestForm form(s.ui, [](TestForm&) {});
  // Any value but 0 cancels. The form is then still loaded at the end of the test, and its
  // destructor detaches it without raising Unload.
  form.unload_event = [](int& cancel) { cancel = 1; };
  form.show();
  form.unload();
  EXPECT_TRUE(form.loaded());
  EXPECT_EQ(s.ui.active_form(), &form);
}

}  // namespace
}  // namespace forms
