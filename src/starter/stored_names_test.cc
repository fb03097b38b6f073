/*
 * Checks name_for on one object per test: first a short table of clashes, then thousands of names
 * asked for twice while the slots grow.
 */
#include "starter/stored_names.h"

#include <gtest/gtest.h>

namespace starter {
namespace {

TEST(StoredNames, EachPlaceGetsANameOfItsOwn) {
  // The steps share this object, so their order matters: readme.txt gets ~3 because ~2 went to the
  // WINDOWS file, and README~2.TXT, by then taken, becomes README~2~2.TXT.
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

// Thousands of names, many taken twice or three times over: each place keeps
// the name it got first, however much the kept names grew since.
TEST(StoredNames, ManyPlacesKeepTheirNames) {
  StoredNames names;
  const char* const folders[] = {"C:\\A\\", "C:\\B\\", "C:\\C\\"};
  // A folder's turn fixes its suffix: F0.DAT from A keeps its name, f0.dat from B gets ~2, and
  // F0.DAT from C gets ~3.
  const char* const suffixes[] = {"", "~2", "~3"};
  const auto file = [](int i) { return "F" + std::to_string(i) + ".DAT"; };
  // The second round asks again for all 9000 names and must get the first round's answers.
  for (int round = 0; round < 2; ++round) {
    for (int f = 0; f < 3; ++f) {
      for (int i = 0; i < 3000; ++i) {
        const std::string name = f == 1 ? "f" + std::to_string(i) + ".dat" : file(i);
        const std::string stem = f == 1 ? "f" + std::to_string(i) : "F" + std::to_string(i);
        const std::string extension = f == 1 ? ".dat" : ".DAT";
        ASSERT_EQ(names.name_for(name, folders[f] + name), stem + suffixes[f] + extension) << folders[f] << name;
      }
    }
  }
}

}  // namespace
}  // namespace starter
