/*
 * Checks the list box and the file list box through a form on a scripted Ui: the order and limit
 * of items, selection by keys, scrolling and colours, and the listing of a directory by path and
 * pattern. ListFixture shows its form before each test, so the list has the focus and takes the
 * keys. FileListFixture maps drive C to a temporary directory and only loads its form, since its
 * tests read items and draw nothing.
 */
#include <gtest/gtest.h>

#include "dos/environment.h"
#include "dos/filesystem.h"
#include "testing/temp_drive.h"
#include "testing/thrown_code.h"
#include "forms/control.h"
#include "forms/test_form.h"

namespace forms {
namespace {

std::vector<std::string> items_of(const ListBox& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.count(); ++i) out.push_back(list.item(i));
  return out;
}

struct ListFixture : ::testing::Test {
  ScriptedUi s;
  TestForm form{s.ui, [](TestForm& f) {
    // Without a form frame the list starts at screen row 0, column 0; its own frame leaves three
    // lines of 18 columns for items.
    f.framed = false;
    f.put<ListBox>("List1", -1, 0, 0, 5, 20);
  }};
  ListBox& list() { return form.get<ListBox>("List1"); }
  void SetUp() override { form.show(); }
};

TEST_F(ListFixture, SortedListKeepsCaseInsensitiveOrderNewBeforeEqual) {
  list().sorted = true;
  // An item goes in front of those equal to it but for case: "B" comes after "b" here and ends up
  // before it.
  for (const char* item : {"b", "B:\\WIN.X01", "B", "a:\\win.X01", "C", "A"}) ASSERT_TRUE(list().add_item(item));
  EXPECT_EQ(items_of(list()), (std::vector<std::string>{"A", "a:\\win.X01", "B", "b", "B:\\WIN.X01", "C"}));
}

TEST_F(ListFixture, UnsortedListKeepsTheOrderOfAdding) {
  for (const char* item : {"b", "A", "c"}) list().add_item(item);
  EXPECT_EQ(items_of(list()), (std::vector<std::string>{"b", "A", "c"}));
}

TEST_F(ListFixture, AFullListAddsNothingAndSaysSo) {
  list().capacity = 2;
  list().sorted = true;
  EXPECT_TRUE(list().add_item("m"));
  EXPECT_TRUE(list().add_item("z"));
  // "a" would sort to the front, but a full list refuses it rather than pushing out its last item.
  EXPECT_FALSE(list().add_item("a"));
  EXPECT_EQ(items_of(list()), (std::vector<std::string>{"m", "z"}));
}

TEST_F(ListFixture, ArrowsMoveTheSelectionWithinTheList) {
  for (const char* item : {"a", "b", "c", "d", "e"}) list().add_item(item);
  list().selected_index = 0;
  struct Step {
    int key;
    int selected;
  };
  // Each step starts from the selection the one before left. Up at the first item and Down at the
  // last change nothing, and Page Up moves by the three lines in view, from 4 to 1.
  for (Step step : {Step{kKeyUp, 0}, {kKeyDown, 1}, {kKeyEnd, 4}, {kKeyDown, 4}, {kKeyPageUp, 1}, {kKeyHome, 0}}) {
    form.handle_event(Event::key(step.key, 0));
    EXPECT_EQ(list().selected_index, step.selected) << "key " << step.key;
  }
}

TEST_F(ListFixture, TheSelectedLineShowsInverted) {
  for (const char* item : {"a", "b", "c", "d", "e"}) list().add_item(item);
  list().selected_index = 4;  // below the three lines shown: the list scrolls to it
  s.ui.redraw();
  const auto shot = s.keys->snapshot();
  EXPECT_EQ(shot[1], "│c                 │");
  EXPECT_EQ(shot[3], "│e                 │");
  EXPECT_EQ(s.keys->screen().at(3, 1), (Cell{'e', 15, 1}));  // focused: the focus colours
  EXPECT_EQ(s.keys->screen().at(2, 1), (Cell{'d', 0, 7}));
  form.get<ListBox>("List1").enabled = false;  // without the focus: inverted
  s.ui.redraw();
  EXPECT_EQ(s.keys->screen().at(3, 1), (Cell{'e', 7, 0}));
}

struct FileListFixture : ::testing::Test {
  testkit::TempDrive dir;
  // Uses dir, so dir has to be declared first; the same holds for fs, which takes both.
  dos::MapEnvironment env{{{"SWD_DRIVE_C", dir.root().string()}}};
  dos::FileSystem fs{env, dir.root()};
  ScriptedUi s;
  TestForm form{s.ui, [this](TestForm& f) { f.put<FileListBox>("File1", -1, 0, 0, 6, 14, fs); }};
  FileListBox& files() { return form.get<FileListBox>("File1"); }
  std::vector<std::string> listed() {
    std::vector<std::string> out;
    for (int i = 0; i < files().count(); ++i) out.push_back(files().item(i));
    return out;
  }
  void SetUp() override {
    dir.write("b.ini", "1");
    dir.write("A.TXT", "2");
    dir.write(".hidden", "3");
    dir.write("SUB/x.ini", "4");
    // The design creates the file list box during load(), so the files have to be written before
    // it.
    form.load();
  }
};

TEST_F(FileListFixture, ListsTheOrdinaryFilesOfDirectoryAndPattern) {
  EXPECT_EQ(files().path(), "C:\\");
  files().set_file_name("C:\\*.*");
  EXPECT_EQ(listed(), (std::vector<std::string>{"A.TXT", "b.ini"}));
  EXPECT_EQ(files().pattern, "*.*");

  files().set_file_name("C:\\sub");  // a directory: the pattern stays
  EXPECT_EQ(files().path(), "C:\\sub");
  EXPECT_EQ(files().pattern, "*.*");
  EXPECT_EQ(listed(), (std::vector<std::string>{"x.ini"}));

  // A path without a drive starts at the root of drive C here, and the pattern finds b.ini
  // whatever its case.
  files().set_file_name("\\*.INI");
  EXPECT_EQ(files().path(), "C:\\");
  EXPECT_EQ(listed(), (std::vector<std::string>{"b.ini"}));

  files().set_file_name("*.TXT");  // a pattern alone keeps the directory
  EXPECT_EQ(files().path(), "C:\\");
  EXPECT_EQ(listed(), (std::vector<std::string>{"A.TXT"}));

  EXPECT_EQ(files().take_items(), (std::vector<std::string>{"A.TXT"}));  // handed over once
  EXPECT_EQ(files().count(), 0);
}

TEST_F(FileListFixture, RefreshListsNewFilesAndAMissingDirectoryFails) {
  files().set_path("C:\\SUB");
  dir.write("SUB/new.txt", "5");
  // The listing is taken when the path is set, so a file written afterwards is missing until
  // refresh_list().
  EXPECT_EQ(listed(), (std::vector<std::string>{"x.ini"}));
  files().refresh_list();
  EXPECT_EQ(listed(), (std::vector<std::string>{"new.txt", "x.ini"}));
  EXPECT_EQ(testkit::thrown_code([&] { files().set_file_name("C:\\NOPE\\*.*"); }), 76);
  EXPECT_EQ(testkit::thrown_code([&] { files().set_path("C:\\NOPE"); }), 76);
  // Both failed changes leave the directory that was set before them.
  EXPECT_EQ(files().path(), "C:\\SUB");
}

}  // namespace
}  // namespace forms
