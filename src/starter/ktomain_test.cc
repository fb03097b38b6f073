/*
 * Runs the selection form on a scripted screen and checks the rows it fills, the selections made
 * by key and the way it ends the program. The form tests write their settings with drive.setup,
 * prepare a session, set by hand the state that main_main would have left, and only then show the
 * form, which fills its rows from that state. A refused selection is told by Label1 and a beep,
 * while Exit comes back as a thrown ProgramEnd.
 */
#include "starter/ktomain.h"

#include <gtest/gtest.h>

#include "starter/starter_testing.h"

namespace starter {
namespace {

using testing::Drive;
using testing::Session;

TEST(HighlightColor, NamesAfterTrimAndLowerCase) {
  // Blanks are cut at the ends only: "  Red  " gives 12, but "re d" matches no name and falls to
  // 14 like "orange".
  const std::pair<const char*, int> cases[] = {
      {"", 14},      {"   ", 14},     {"  Red  ", 12}, {"Cyan", 11},  {"orange", 14}, {"black", 0},
      {"GREEN", 10}, {"yellow", 14}, {"blue", 9},     {"magenta", 13}, {"white", 7},  {"re d", 14},
  };
  for (const auto& [value, colour] : cases) EXPECT_EQ(highlight_color(value), colour) << value;
}

// The selection screen loaded for a prepared record, on a scripted screen.
class KtomainTest : public ::testing::Test {
 protected:
  // Sets the fields main_main derives before it shows the form: 35 gives page 3 and page_first 30;
  // -1, no current configuration, gives page 0. An entry in use holds -1, not 1.
  void show(int current, std::initializer_list<int> active) {
    run.prepare();
    StarterState& st = run.state();
    for (int n : active) st.active[n] = -1;
    st.current_config = static_cast<std::int16_t>(current);
    st.page = static_cast<std::int16_t>(current < 0 ? 0 : current / 10);
    st.page_first = static_cast<std::int16_t>(st.page * 10);
    run.ktomain().show();
  }
  std::string row_text(int i) { return run.ktomain().row(i).text; }
  // Types a key on the focused control (KeyDown, KeyPress, KeyUp).
  void key(char c, int shift = 0) { run.ktomain().handle_event(forms::Event::character(c, shift)); }
  void enter(int shift = 0) {
    run.ktomain().handle_event(forms::Event::key(forms::kKeyReturn, 13, shift));
  }

  // Declared before run, which is built on it: members are initialised in this order and destroyed
  // in reverse.
  Drive drive;
  Session run{drive};
};

TEST_F(KtomainTest, FillsThePageOfTheCurrentConfiguration) {
  // The description keeps its leading blanks, so "31. " and "  Office" make three blanks in row 1,
  // while the colour value is trimmed. Entry 32 is active without a description and shows its
  // number alone.
  drive.setup({"SWD31_TXT=  Office", "HIbcolor= Red ", "visible35=1"});
  show(35, {31, 32, 35});
  EXPECT_EQ(row_text(0), "30. This entry is NOT being used.");
  EXPECT_EQ(row_text(1), "31.   Office");
  EXPECT_EQ(row_text(2), "32. ");
  EXPECT_EQ(run.ktomain().page_button(3).caption, "Page 3");
  EXPECT_EQ(run.ktomain().page_button(4).caption, "4");
  EXPECT_EQ(run.ktomain().label("Label3").caption, "Swapdesk, Version 7.2");
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(run.ktomain().row(i).visible);
    // Row 5 stands for the current configuration, 30 + 5 = 35, and alone gets the highlight 12.
    EXPECT_EQ(run.ktomain().row(i).back_color, i == 5 ? 12 : 7) << i;
  }
  EXPECT_FALSE(run.ktomain().label("Label6").visible);
  EXPECT_FALSE(run.ktomain().file1().visible);
  // Centred: column 3, row 0.
  EXPECT_EQ(run.ktomain().left, 3);
  EXPECT_EQ(run.ktomain().top, 0);
}

TEST_F(KtomainTest, UnusedEntriesHiddenUnlessVisibleIsOne) {
  // The value -1, which marks an active entry elsewhere, does not count as 1 here and hides unused
  // entries just as 0 does.
  for (const char* visible : {"visible2=0", "visible2=-1"}) {
    drive.setup({visible});
    // A session for each value, so that the form loads with the setting just written and not with
    // what the round before left.
    Session fresh(drive);
    fresh.prepare();
    fresh.state().active[2] = -1;
    fresh.state().active[13] = -1;
    fresh.state().current_config = 2;
    fresh.ktomain().show();
    EXPECT_FALSE(fresh.ktomain().row(3).visible);
    EXPECT_TRUE(fresh.ktomain().row(2).visible);
    // On page 1 row 3 shows again: entry 13 is active.
    fresh.ktomain().page_button(1).press();
    EXPECT_TRUE(fresh.ktomain().row(3).visible);
    EXPECT_EQ(fresh.ktomain().row(3).text, "13. ");
    // Row 2 now stands for entry 12, which is not active, though entry 2 was shown in it on page
    // 0.
    EXPECT_FALSE(fresh.ktomain().row(2).visible);
  }
}

TEST_F(KtomainTest, PageButtonChangesPageAndCaptions) {
  drive.setup({});
  show(-1, {});
  run.ktomain().page_button(5).press();
  EXPECT_EQ(run.state().page, 5);
  EXPECT_EQ(run.state().page_first, 50);
  EXPECT_EQ(run.ktomain().page_button(0).caption, "0");
  EXPECT_EQ(run.ktomain().page_button(5).caption, "Page 5");
  EXPECT_EQ(row_text(9), "59. This entry is NOT being used.");
  // No row is highlighted without a current configuration.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(run.ktomain().row(i).back_color, 7);
}

TEST_F(KtomainTest, DigitSelectsOnThePageShownWhereverTheFocusIs) {
  drive.setup({});
  show(-1, {});
  run.ktomain().page_button(3).press();
  // Focus alone does not turn the page: page_first stays 30, so the digit 7 must pick 37 and not
  // 57.
  run.ktomain().page_button(5).set_focus();
  key('7');
  // The number is stored before the checks, so it can be read here even though the selection is
  // refused.
  EXPECT_EQ(run.state().selected_config, 37);
  EXPECT_EQ(run.ktomain().label("Label1").caption, "Selected configuration does NOT exist");
  EXPECT_EQ(run.script().beeps(), 1);
  EXPECT_EQ(run.setting("ShiftKey"), "0");
  EXPECT_EQ(run.state().page, 3) << "no key changes the page";
  // Digits on Exit and in a row do the same; Enter selects the focused row.
  run.ktomain().exit_button().set_focus();
  key('2');
  EXPECT_EQ(run.state().selected_config, 32);
  run.ktomain().row(4).set_focus();
  key('9');
  EXPECT_EQ(run.state().selected_config, 39);
  // The focus is still on row 4 after the 9 typed there, so Enter picks 30 + 4 = 34 and not 39
  // again.
  enter();
  EXPECT_EQ(run.state().selected_config, 34);
  EXPECT_EQ(row_text(4), "34. This entry is NOT being used.") << "typing never changes a row";
  // One beep for each refusal: 37, 32, 39 and 34.
  EXPECT_EQ(run.script().beeps(), 4);
}

TEST_F(KtomainTest, ShiftAtTheKeyDownIsWrittenAsShiftKey) {
  drive.setup({});
  show(-1, {});
  run.ktomain().row(0).set_focus();
  // Entry 0 is not in use, so the selection is refused, but ShiftKey has been written by then and
  // the test can read it without a switch taking place.
  enter(forms::kShift);
  EXPECT_EQ(run.setting("ShiftKey"), "-1");
  EXPECT_FALSE(run.state().shift_down) << "the key-up clears it";
  // An Enter without Shift has to overwrite the stored -1, or the earlier Shift would count for
  // this selection too.
  enter();
  EXPECT_EQ(run.setting("ShiftKey"), "0");
}

TEST_F(KtomainTest, ReloadGroupsOnlyShowsTheBoxThenTheLineThenBeeps) {
  drive.setup({"osgi4=1"});
  show(-1, {4});
  // Queued before the digit, because key('4') does not return until the box has been answered.
  run.script().type("\r");  // answers the message box
  run.ktomain().row(0).set_focus();
  key('4');
  EXPECT_EQ(run.script().pending(), 0u) << "the message box took the Enter";
  EXPECT_EQ(run.ktomain().label("Label1").caption, "Selected configuration is a Reload Groups only");
  EXPECT_EQ(run.script().beeps(), 1);
  EXPECT_TRUE(run.ktomain().loaded());
}

TEST_F(KtomainTest, ExitWithoutCurrentEndsAndStoresThePosition) {
  drive.setup({});
  show(-1, {});
  // Moved off the centred place (3, 0), so that the stored 5 and 1 can only come from the position
  // at the unload.
  run.ktomain().move(5, 1);
  try {
    run.ktomain().exit_button().press();
    // Reached only if press returns; the end of the program is an exception that leaves the try
    // block at once.
    FAIL() << "Exit did not end the program";
  } catch (const common::ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_FALSE(run.ktomain().loaded());
  EXPECT_EQ(run.setting("DOSSTRTL"), "5");
  EXPECT_EQ(run.setting("DOSSTRTT"), "1");
}

// A current configuration that cannot be selected keeps no one on the screen.
TEST(KtomainExit, EndsWhateverTheCurrentConfigurationIs) {
  // Three reasons for which selecting configuration 12 would be refused or held up; Exit must not
  // try it in any of them.
  const struct {
    const char* what;
    std::string line;
    std::initializer_list<int> active;
  } cases[] = {
      {"not in use", "Active12=0", {}},
      {"Reload Groups only", "osgi12=1", {12}},
      {"behind a password", "pwd12=" + testing::scrambled("AB", 5), {12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Drive drive;
    drive.setup({c.line});
    Session run(drive);
    run.prepare();
    for (int n : c.active) run.state().active[n] = -1;
    run.state().current_config = 12;
    run.ktomain().show();
    // Leaves the page of configuration 12, so Exit is pressed while its row is not on the screen.
    run.ktomain().page_button(5).press();
    try {
      run.ktomain().exit_button().press();
      FAIL() << "Exit did not end the program";
    } catch (const common::ProgramEnd& end) {
      EXPECT_EQ(end.status, 0);
    }
    // A refused selection writes ShiftKey as well, so an empty value shows that none was even
    // begun.
    EXPECT_EQ(run.setting("ShiftKey"), "") << "nothing was selected";
    EXPECT_EQ(run.script().beeps(), 0);
    EXPECT_FALSE(run.ktomain().loaded());
  }
}

TEST_F(KtomainTest, ABlackHighlightTurnsTheTextOfItsRowWhite) {
  drive.setup({"HIbcolor=black"});
  // Entries 3 and 13 share row 3 on pages 0 and 1, so turning the page must set both colours of
  // that row back.
  show(3, {3, 13});
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(run.ktomain().row(i).back_color, i == 3 ? 0 : 7) << i;
    EXPECT_EQ(run.ktomain().row(i).fore_color, i == 3 ? 7 : 0) << i;
  }
  // On another page the row is plain again.
  run.ktomain().page_button(1).press();
  EXPECT_EQ(run.ktomain().row(3).back_color, 7);
  EXPECT_EQ(run.ktomain().row(3).fore_color, 0);
}

TEST_F(KtomainTest, SaveAndRestoreCommandsHideTheSelection) {
  drive.setup({});
  run.prepare();
  // Set before show, as run_command does, since the load decides what is visible.
  run.state().save_request = true;
  run.ktomain().show();
  for (int i = 0; i < 10; ++i) {
    EXPECT_FALSE(run.ktomain().row(i).visible);
    EXPECT_FALSE(run.ktomain().page_button(i).visible);
  }
  EXPECT_FALSE(run.ktomain().exit_button().visible);
}

TEST_F(KtomainTest, LoadingRemovesTheSplash) {
  drive.setup({});
  run.prepare();
  // Shown first, as in the start-up, so that loading the selection form has a splash to unload.
  run.starter().opening->show();
  run.ktomain().show();
  EXPECT_FALSE(run.starter().opening->loaded());
}

}  // namespace
}  // namespace starter
