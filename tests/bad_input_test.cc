// Bad input of every kind that reaches the programs: settings files with NUL
// bytes, odd line ends, huge lines and values; command strings of 10 000
// characters; group files too short for their title offset. Each gives the rule's
// result or a clear message, never a crash or a hang.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/ini.h"
#include "common/test_drive.h"
#include "starter/group_file.h"
#include "starter/switch_testing.h"

namespace {

using common::TestDrive;

constexpr std::string_view kFile = "C:\\TEST.INI";
const std::string kMegabyte(1 << 20, 'x');
const std::string kLongValue(40000, 'v');  // beyond what a 16-bit length holds

struct LookupCase {
  const char* name;
  std::string content;
  std::string value;  // the whole value, as the back-out utility reads it
};

class BadSettings : public ::testing::TestWithParam<LookupCase> {};

TEST_P(BadSettings, LookupGivesTheRuleResultInBothPrograms) {
  const LookupCase& c = GetParam();
  for (const common::Flavor& flavor : {common::backout_flavor(), common::starter_flavor()}) {
    TestDrive drive(flavor);
    drive.put("TEST.INI", c.content);
    const std::string got = common::ini_getini_str(drive.rt, "S", "K", kFile);
    EXPECT_EQ(got, c.value.substr(0, flavor.ini_value_limit.value_or(c.value.size())));
    EXPECT_EQ(drive.rt.ini.value_length, static_cast<std::int64_t>(c.value.size()));
    EXPECT_EQ(drive.keys->pending(), 0u);
  }
}

TEST_P(BadSettings, WriteKeepsEveryOtherByte) {
  const LookupCase& c = GetParam();
  TestDrive drive(common::backout_flavor());
  drive.put("TEST.INI", c.content);
  common::ini_writeini_val(drive.rt, "S", "NEW", "1", kFile);
  EXPECT_EQ(common::ini_getini_str(drive.rt, "S", "K", kFile), c.value);
  EXPECT_EQ(common::ini_getini_str(drive.rt, "S", "NEW", kFile), "1");
  EXPECT_GE(drive.get("TEST.INI").size(), c.content.size()) << "nothing was lost";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadSettings,
    ::testing::Values(LookupCase{"NulBytes", std::string("[S]\r\nK=a\0b\r\n\0\r\n", 15), std::string("a\0b", 3)},
                      LookupCase{"LoneCr", "[S]\rJ=0\rK=1\r[T]\rK=2", "1"},
                      LookupCase{"LfOnly", "[S]\nK=1\n", "1"},
                      LookupCase{"NoLineEndAtAll", "[S]\r\nK=last", "last"},
                      LookupCase{"MegabyteLineBefore", "[S]\r\n" + kMegabyte + "\r\nK=after\r\n", "after"},
                      LookupCase{"MegabyteHeaderText", "[S]" + kMegabyte + "\r\nK=1\r\n", "1"},
                      LookupCase{"ValueBeyond32767", "[S]\r\nK=" + kLongValue + "\r\n", kLongValue}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

// Group files too short to hold the title offset at byte 22, or whose offset
// points at or past their end, have an empty title.
TEST(BadGroupFile, ShortFilesHaveAnEmptyTitle) {
  TestDrive drive(common::starter_flavor());
  std::string at_end(24, 'g');
  at_end[22] = 24;
  at_end[23] = 0;
  for (const std::string& bytes : {std::string(), std::string(10, 'g'), std::string(23, 'g'), at_end}) {
    drive.put("SHORT.GRP", bytes);
    EXPECT_EQ(starter::read_group_title(drive.fs, "C:\\SHORT.GRP", 145), "") << bytes.size() << " bytes";
  }
}

// A command string of 10 000 characters: refused with the rule's message, in any
// of its forms (a huge number, no number, blanks in front).
TEST(BadCommandString, TenThousandCharactersAreRefused) {
  struct Case {
    std::string tail;
    std::string message;
  } cases[] = {
      {"/" + std::string(9998, '9') + "P", "Improper command string (/" + std::string(9998, '9') + "P)"},
      {"/" + std::string(9999, 'x'), "Unable to do a Restore as configuration 0 is not an Active configuration entry"},
      {std::string(9997, ' ') + "/2P", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail.substr(0, 20));
    starter::testing::Drive drive;
    drive.setup({"Active1=-1", "Active2=-1", "SWD_CURRENT=2"});
    starter::testing::RecordingRunner runner;
    starter::testing::SwitchSession run(drive, runner);
    const common::ProgramEnd end = run.run(c.tail);
    if (c.message.empty()) {
      EXPECT_EQ(end.status, 0) << "configuration 2 is in place already";
      EXPECT_EQ(run.err(), "");
    } else {
      EXPECT_EQ(end.status, 1);
      EXPECT_EQ(run.err().find(c.message), 0u) << run.err().substr(0, 200);
    }
  }
}

}  // namespace
