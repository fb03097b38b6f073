/*
 * Checks restoring and storing a form's position against a settings file on a temporary drive.
 * Each restoring case writes the section it needs, or no file at all, runs the method on a box of
 * a given size and compares where the box ends up. The storing tests compare the whole file text
 * afterwards, so a changed key order or a lost section fails too.
 */
#include "common/moveform.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "common/catalog.h"
#include "testing/program_run.h"
#include "testing/temp_drive.h"

namespace common {
namespace {

class Box : public forms::Form {
 public:
  Box(forms::Ui& ui, int w, int h) : Form(ui, "Box") {
    width = w;
    height = h;
  }

 protected:
  void design() override {}
};

struct PlaceCase {
  const char* name;
  std::optional<std::string> stored;  // the lines of the section; nothing: no file
  int width, height;
  int left, top;
};
// GoogleTest finds this overload by the argument's type and prints the case name where it would
// otherwise dump the struct's bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class MoveformPos : public testing::TestWithParam<PlaceCase> {};

TEST_P(MoveformPos, UsesThePositionOnTheScreenElseCentresAndKeepsTheFormWhole) {
  const PlaceCase& c = GetParam();
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, starter_flavor());
  run.rt().position_file = "C:\\KTOSWD.INI";
  run.rt().position_section = std::string(catalog::kSetupSection);
  // A case without `stored` writes no file, so both reads have to fall back to the default.
  if (c.stored) drive.write("KTOSWD.INI", "[Swapdesk_Setup]\r\n" + *c.stored);
  Box box(run.ui(), c.width, c.height);
  moveform_moveform_pos(run.rt(), box, catalog::kSelectionForm);
  EXPECT_EQ(box.left, c.left);
  EXPECT_EQ(box.top, c.top);
}

// The expected values follow from a screen of 80 by 25 cells. A width of 51 leaves 29, and half of
// that, 14.5, goes to the even 14; a width of 49 leaves 31, and 15.5 goes to 16. Text that is no
// number reads as 0, which is on the screen, so that form goes to the corner and is not centred.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveformPos,
    testing::Values(PlaceCase{"NoFileCentres", std::nullopt, 74, 25, 3, 0},
                    PlaceCase{"HalfDownToEven", "", 51, 12, 14, 6},
                    PlaceCase{"HalfUpToEven", "", 49, 11, 16, 7},
                    PlaceCase{"Stored", "DOSSTRTL=5\r\nDOSSTRTT=2\r\n", 51, 12, 5, 2},
                    PlaceCase{"ScreenEdgesComeBackOnScreen", "dosstrtl=80\r\nDOSSTRTT=25\r\n", 74, 25, 6, 0},
                    PlaceCase{"PartlyOffComesBackOnScreen", "DOSSTRTL=40\r\nDOSSTRTT=20\r\n", 51, 12, 29, 13},
                    PlaceCase{"AtTheEdgeStays", "DOSSTRTL=29\r\nDOSSTRTT=13\r\n", 51, 12, 29, 13},
                    PlaceCase{"LeftBeyondScreen", "DOSSTRTL=81\r\nDOSSTRTT=2\r\n", 51, 12, 14, 6},
                    PlaceCase{"TopBeyondScreen", "DOSSTRTL=5\r\nDOSSTRTT=26\r\n", 51, 12, 14, 6},
                    PlaceCase{"TopMissing", "DOSSTRTL=5\r\n", 51, 12, 14, 6},
                    PlaceCase{"NotNumericIsZero", "DOSSTRTL=left\r\nDOSSTRTT=top\r\n", 51, 12, 0, 0}),
    [](const testing::TestParamInfo<PlaceCase>& tested) { return std::string(tested.param.name); });

TEST(WriteformPos, StoresLeftThenTopInACreatedSection) {
  testkit::TempDrive drive;
  testkit::ProgramRun run(drive, backout_flavor());
  run.rt().position_file = "C:\\TWPD.INI";
  run.rt().position_section = std::string(catalog::kBackoutSetupSection);
  // The file starts without the position section, so the write has to append it and keep the
  // section already there.
  drive.write("TWPD.INI", "[CHG]\r\nBACKOUTNUM=0\r\n");
  Box box(run.ui(), 60, 20);
  box.move(7, 3);
  moveform_writeform_pos(run.rt(), box, catalog::kBackoutForm);
  EXPECT_EQ(drive.read("TWPD.INI"), "[CHG]\r\nBACKOUTNUM=0\r\n[SWAPDESK_SETUP]\r\nBACKOUTL=7\r\nBACKOUTT=3\r\n");
}

TEST(WriteformPos, MinimisedOrMaximisedFormStoresNothing) {
  for (const int state : {1, 2}) {
    testkit::TempDrive drive;
    testkit::ProgramRun run(drive, starter_flavor());
    run.rt().position_file = "C:\\KTOSWD.INI";
    run.rt().position_section = std::string(catalog::kSetupSection);
    // Only the left key is present, so a top key added by mistake would show in the comparison.
    drive.write("KTOSWD.INI", "[Swapdesk_Setup]\r\nDOSSTRTL=1\r\n");
    Box box(run.ui(), 74, 25);
    box.window_state = state;
    moveform_writeform_pos(run.rt(), box, catalog::kSelectionForm);
    EXPECT_EQ(drive.read("KTOSWD.INI"), "[Swapdesk_Setup]\r\nDOSSTRTL=1\r\n");
  }
}

}  // namespace
}  // namespace common
