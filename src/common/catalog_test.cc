/*
 * Pins the exact spelling of the built names, because a changed letter would make the programs
 * miss keys and files that already exist under the old name.
 */
#include "common/catalog.h"

#include <gtest/gtest.h>

namespace common::catalog {
namespace {

TEST(Catalog, NumberedNamesPutTheNumberAfterTheStem) {
  EXPECT_EQ(active_key(7), "Active7");
  EXPECT_EQ(swd_txt_key(12), "SWD12_TXT");
  EXPECT_EQ(files_ini(12), "FILES12.INI");
  // Zero is a number like any other and keeps its digit.
  EXPECT_EQ(incl_ini(0), "INCL0.INI");
  EXPECT_EQ(config_dir(12), "SWD12\\");
  EXPECT_EQ(archive_name(12), "SWD12.ZIP");
  EXPECT_EQ(sos_key(99), "sos99");
  EXPECT_EQ(sosprompt_key(3), "sosprompt3");
  EXPECT_EQ(osgi_key(5), "osgi5");
  EXPECT_EQ(rebootpromptfrom_key(3), "rebootpromptfrom3");
  EXPECT_EQ(rebootto_key(5), "rebootto5");
  EXPECT_EQ(rebootpromptto_key(5), "rebootpromptto5");
  EXPECT_EQ(pwd_key(12), "pwd12");
  EXPECT_EQ(visible_key(4), "visible4");
  EXPECT_EQ(s_key(1), "S1");
  EXPECT_EQ(d_key(10), "D10");
  EXPECT_EQ(g_key(2), "G2");
  EXPECT_EQ(p_key(3), "P3");
  EXPECT_EQ(f_key(3), "F3");
  EXPECT_EQ(group_key(0), "group0");
  EXPECT_EQ(backout_key(11), "backout11");
  EXPECT_EQ(left_key(kSelectionForm), "DOSSTRTL");
  EXPECT_EQ(top_key(kBackoutForm), "BACKOUTT");
}

TEST(Catalog, NumberAsTextIsTakenAsIs) {
  // Text and integer must name the same key, since callers hold the number in either form.
  EXPECT_EQ(pwd_key("12"), pwd_key(12));
  EXPECT_EQ(rebootfrom_key(std::string("3")), "rebootfrom3");
  // Empty text means no number at all, unlike 0, which would give rebootfrom0.
  EXPECT_EQ(rebootfrom_key(""), "rebootfrom");
}

}  // namespace
}  // namespace common::catalog
