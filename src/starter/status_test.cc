#include "starter/status.h"

#include <gtest/gtest.h>

#include "starter/starter_testing.h"

namespace starter {
namespace {

using testing::Drive;
using testing::Session;

TEST(StatusDisplay, HidesTheSelectionAndShowsTheHeadingAtOnce) {
  Drive drive;
  drive.setup({});
  Session run(drive);
  run.prepare();
  Ktomain& form = run.ktomain();
  form.show();
  status_showstatusdialog(run.starter(), kSavingHeading);
  for (int i = 0; i < 10; ++i) {
    EXPECT_FALSE(form.row(i).visible);
    EXPECT_FALSE(form.page_button(i).visible);
  }
  EXPECT_FALSE(form.exit_button().visible);
  for (const char* name : {"Label4", "Label5", "Label6"}) EXPECT_TRUE(form.label(name).visible) << name;
  EXPECT_EQ(form.label("Label4").caption, "");
  EXPECT_FALSE(form.file1().visible);
  // Already on the screen, without waiting for an event: the heading centred on
  // light cyan in the form's row 3 (screen row 4), no row left.
  const auto screen = run.script().snapshot();
  EXPECT_NE(screen[4].find("Saving Windows Configuration"), std::string::npos) << screen[4];
  EXPECT_EQ(run.script().screen().at(4, 6).bg, 11);
  EXPECT_EQ(run.script().snapshot_text().find("This entry"), std::string::npos);
  EXPECT_NE(screen[0].find("Select Windows Configuration"), std::string::npos);
  // Nothing hidden takes the focus.
  form.move_focus(false);
  EXPECT_TRUE(form.focused() == nullptr || !form.focused()->visible);
  // A second call replaces the heading only.
  status_showstatusdialog(run.starter(), kRestoringHeading);
  EXPECT_EQ(form.label("Label6").caption, "Restoring Windows Configuration");
}

}  // namespace
}  // namespace starter
