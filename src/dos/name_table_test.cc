#include "dos/name_table.h"

#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "dos/cp850.h"

namespace dos {
namespace {

// What the table must answer, kept the plain way.
using Model = std::map<std::string, std::set<std::string>>;

std::string model_find(const Model& model, const std::string& key, const std::string& preferred) {
  const auto it = model.find(key);
  if (it == model.end() || it->second.empty()) return "";
  return it->second.count(preferred) ? preferred : *it->second.begin();
}

// Thousands of names, several spellings under one key, most of them erased
// again and some put back: the table answers as the model does through every
// growth and rebuilding of its index, in little memory.
TEST(NameTable, AnswersAsASetOfSpellingsPerKeyThroughGrowthAndErasure) {
  NameTable table;
  Model model;
  const auto spelling = [](int i, int variant) {
    std::string name = "name" + std::to_string(i) + ".ini";
    if (variant & 1) name[0] = 'N';
    if (variant & 2) name[1] = 'A';
    return name;
  };
  const auto key = [](int i) { return "NAME" + std::to_string(i) + ".INI"; };
  const auto check = [&](int upto) {
    for (int i = 0; i < upto; ++i)
      for (int v = 0; v < 4; ++v)
        ASSERT_EQ(table.find(key(i), spelling(i, v)), model_find(model, key(i), spelling(i, v))) << i << " " << v;
  };
  for (int i = 0; i < 3000; ++i)
    for (int v = 0; v < 1 + i % 3; ++v) {
      table.insert(key(i), spelling(i, v));
      model[key(i)].insert(spelling(i, v));
    }
  table.insert(key(7), spelling(7, 0));  // kept once: erasing it once takes it away
  check(3000);
  // The names' bytes, at most doubled by growth, and a few dozen bytes a name.
  std::size_t names = 0, chars = 0;
  for (const auto& [k, hosts] : model)
    for (const auto& host : hosts) {
      ++names;
      chars += k.size() + host.size();
    }
  EXPECT_LE(table.bytes(), 2 * chars + 40 * names);
  for (int i = 0; i < 3000; ++i)
    if (i % 4 != 0) {
      table.erase(key(i), spelling(i, 0));
      model[key(i)].erase(spelling(i, 0));
      if (i % 8 == 1) {
        table.erase(key(i), spelling(i, 1));
        model[key(i)].erase(spelling(i, 1));
      }
    }
  table.erase(key(1), "not kept");
  check(3000);
  for (int i = 0; i < 3000; i += 5) {
    table.insert(key(i), spelling(i, 3));
    model[key(i)].insert(spelling(i, 3));
  }
  check(3000);
  EXPECT_EQ(table.find("OTHER.INI", "other.ini"), "");
}

// A name erased right after it was put in, as a temporary file made and renamed
// away, leaves for good: thousands of them, among names that stay and under keys
// that share their slots' runs, leave the table answering as the model does and
// hardly larger than one given only the names that stay (growth may round
// differently).
TEST(NameTable, ANameErasedRightAfterItWasPutInTakesNoRoom) {
  NameTable table, direct;
  Model model;
  const auto put = [&](NameTable& t, const std::string& key, const std::string& host) {
    t.insert(key, host);
    if (&t == &table) model[key].insert(host);
  };
  for (int i = 0; i < 2000; ++i) {
    put(table, "OLD" + std::to_string(i), "old" + std::to_string(i));
    put(direct, "OLD" + std::to_string(i), "old" + std::to_string(i));
  }
  for (int i = 0; i < 5000; ++i) {
    const std::string temp = ".PKUNZIP-" + std::to_string(i), name = "new" + std::to_string(i % 3000);
    table.insert(upper(temp), temp);
    table.erase(upper(temp), temp);
    put(table, upper(name), name);
    put(direct, upper(name), name);
    if (i % 7 == 0) {  // an older name goes as well: marked, not moved
      table.erase("OLD" + std::to_string(i / 7), "old" + std::to_string(i / 7));
      model["OLD" + std::to_string(i / 7)].clear();
    }
  }
  for (const auto& [key, hosts] : model)
    for (const std::string& host : hosts) ASSERT_EQ(table.find(key, host), host) << key;
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(table.find(upper(".PKUNZIP-" + std::to_string(i)), ""), "") << i;
  EXPECT_LE(table.bytes(), direct.bytes() + direct.bytes() / 8);
}

}  // namespace
}  // namespace dos
