#include "common/moveform.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "common/catalog.h"
#include "common/test_drive.h"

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
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class MoveformPos : public testing::TestWithParam<PlaceCase> {};

TEST_P(MoveformPos, UsesThePositionOnTheScreenElseCentresAndKeepsTheFormWhole) {
  const PlaceCase& c = GetParam();
  TestDrive drive(starter_flavor());
  drive.rt.position_file = "C:\\KTOSWD.INI";
  drive.rt.position_section = std::string(catalog::kSetupSection);
  if (c.stored) drive.put("KTOSWD.INI", "[Swapdesk_Setup]\r\n" + *c.stored);
  Box box(drive.ui, c.width, c.height);
  moveform_moveform_pos(drive.rt, box, catalog::kSelectionForm);
  EXPECT_EQ(box.left, c.left);
  EXPECT_EQ(box.top, c.top);
}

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
    [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST(WriteformPos, StoresLeftThenTopInACreatedSection) {
  TestDrive drive(backout_flavor());
  drive.rt.position_file = "C:\\TWPD.INI";
  drive.rt.position_section = std::string(catalog::kBackoutSetupSection);
  drive.put("TWPD.INI", "[CHG]\r\nBACKOUTNUM=0\r\n");
  Box box(drive.ui, 60, 20);
  box.move(7, 3);
  moveform_writeform_pos(drive.rt, box, catalog::kBackoutForm);
  EXPECT_EQ(drive.get("TWPD.INI"), "[CHG]\r\nBACKOUTNUM=0\r\n[SWAPDESK_SETUP]\r\nBACKOUTL=7\r\nBACKOUTT=3\r\n");
}

TEST(WriteformPos, MinimisedOrMaximisedFormStoresNothing) {
  for (const int state : {1, 2}) {
    TestDrive drive(starter_flavor());
    drive.rt.position_file = "C:\\KTOSWD.INI";
    drive.rt.position_section = std::string(catalog::kSetupSection);
    drive.put("KTOSWD.INI", "[Swapdesk_Setup]\r\nDOSSTRTL=1\r\n");
    Box box(drive.ui, 74, 25);
    box.window_state = state;
    moveform_writeform_pos(drive.rt, box, catalog::kSelectionForm);
    EXPECT_EQ(drive.get("KTOSWD.INI"), "[Swapdesk_Setup]\r\nDOSSTRTL=1\r\n");
  }
}

}  // namespace
}  // namespace common
