#include "starter/stored_names.h"

#include <gtest/gtest.h>

namespace starter {
namespace {

TEST(StoredNames, EachPlaceGetsANameOfItsOwn) {
  StoredNames names;
  const struct {
    const char* name;
    const char* source;
    const char* stored;
  } steps[] = {
      {"README.TXT", "C:\\README.TXT", "README.TXT"},
      {"README.TXT", "C:\\WINDOWS\\README.TXT", "README~2.TXT"},
      {"README.TXT", "C:\\README.TXT", "README.TXT"},  // the same place again
      {"readme.txt", "C:\\DOCS\\readme.txt", "readme~3.txt"},
      {"README~2.TXT", "C:\\OTHER\\README~2.TXT", "README~2~2.TXT"},
      {"WIN.INI", "C:\\WINDOWS\\WIN.INI", "WIN.INI"},
      {"win.ini", "C:\\WINDOWS\\win.ini", "win~2.ini"},
      {"NOEXT", "C:\\NOEXT", "NOEXT"},
      {"NOEXT", "C:\\A\\NOEXT", "NOEXT~2"},
  };
  for (const auto& step : steps) EXPECT_EQ(names.name_for(step.name, step.source), step.stored) << step.source;
}

}  // namespace
}  // namespace starter
