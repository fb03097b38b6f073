/*
 * Shows the splash on a scripted screen and checks its place, texts and drawn title, with and
 * without a stored position.
 */
#include "starter/opening.h"

#include <gtest/gtest.h>

#include "starter/starter_testing.h"

namespace starter {
namespace {

using testing::Drive;
using testing::Session;

TEST(Opening, CentredWithItsTitle) {
  Drive drive;
  drive.setup({});
  Session run(drive);
  run.prepare();
  Opening& opening = *run.starter().opening;
  opening.show();
  // Centred on 25 rows and 80 columns: (25 - 7) / 2 = 9 and (80 - 54) / 2 = 13.
  EXPECT_EQ(opening.top, 9);
  EXPECT_EQ(opening.left, 13);
  EXPECT_EQ(opening.caption, "Swapdesk");
  EXPECT_EQ(opening.get<forms::Label>("Label1").caption, "Swapdesk, Version 7.2");
  const auto screen = run.script().snapshot();
  // The frame's top line is screen row 9; the title stands on row 1 inside it.
  EXPECT_NE(screen[9].find("Swapdesk"), std::string::npos) << screen[9];
  // Form column 13, frame 1, label column 1, then (48 - 21) / 2 = 13 blanks before the title.
  EXPECT_EQ(run.script().screen().row_text(11).find("Swapdesk, Version 7.2"), 13u + 1 + 1 + 13) << screen[11];
}

TEST(Opening, StoredCenterPositionIsUsedWhenOnTheScreen) {
  Drive drive;
  drive.setup({"CENTERL=2", "CENTERT=1"});
  Session run(drive);
  run.prepare();
  run.starter().opening->show();
  EXPECT_EQ(run.starter().opening->left, 2);
  EXPECT_EQ(run.starter().opening->top, 1);
}

}  // namespace
}  // namespace starter
