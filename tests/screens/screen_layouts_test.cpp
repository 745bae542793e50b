#include "screens/screen_layouts.h"

#include <string>
#include <vector>

#include "screens/screen_check.h"

namespace cuebatch::testing {
namespace {

using ScreenLayoutsTest = Scenario;

const std::string kHorizontal21(21, '\xC4');

std::vector<Expect> Colons(int first_row, int last_row) {
  std::vector<Expect> colons;
  for (int row = first_row; row <= last_row; ++row) colons.push_back({row, 16, ":", 8});
  return colons;
}

std::vector<Expect> With(std::vector<Expect> texts, const std::vector<Expect>& more) {
  texts.insert(texts.end(), more.begin(), more.end());
  return texts;
}

const std::vector<Expect> kMenuItems = {
    {5, 31, "<", 9},  {5, 32, "A", 14},  {5, 33, ">dd Events", 9},
    {6, 31, "<", 9},  {6, 32, "E", 14},  {6, 33, ">dit Events ", 9},
    {7, 31, "<", 9},  {7, 32, "D", 14},  {7, 33, ">elete Events ", 9},
    {8, 31, "<", 9},  {8, 32, "V", 14},  {8, 33, ">iew Events ", 9},
    {9, 31, "<", 9},  {9, 32, "P", 14},  {9, 33, ">rint Events", 9},
    {10, 31, "<", 9}, {10, 32, "T", 14}, {10, 33, ">est An Event", 9},
    {11, 31, "<", 9}, {11, 32, "Q", 14}, {11, 33, ">uit", 9},
};

struct LayoutCase {
  std::int16_t layout;
  std::vector<Expect> texts;
  int color_left;
};

TEST_F(ScreenLayoutsTest, EachClearingLayoutPaintsExactlyItsTable) {
  const LayoutCase cases[] = {
      {ViewLayout,
       With({{4, 3, "Time Created", 4},
             {5, 3, "Date Created", 4},
             {6, 3, "Active Event", 12},
             {7, 3, "Event Name", 12},
             {8, 3, "Event Path", 12},
             {9, 3, "Event File", 12},
             {10, 3, "Switches", 12},
             {11, 3, "Comments", 12}},
            Colons(4, 11)),
       8},
      {EditLayout,
       With({{4, 3, "Today's Time", 4},
             {5, 3, "Time Created", 4},
             {6, 3, "Today's Date", 4},
             {7, 3, "Date Created", 4},
             {8, 3, "Active Event", 12},
             {9, 3, "Event Name", 12},
             {10, 3, "Event Path", 12},
             {11, 3, "Event File", 12},
             {12, 3, "Switches", 12},
             {13, 3, "Comments", 12}},
            Colons(4, 13)),
       8},
      {EntryLayout,
       With({{4, 3, "Time", 4},
             {5, 3, "Today's Date", 4},
             {6, 3, "Active Event", 12},
             {7, 3, "Event Name", 12},
             {8, 3, "Event Path", 12},
             {9, 3, "Event File", 12},
             {10, 3, "Switches", 12},
             {11, 3, "Comments", 12}},
            Colons(4, 11)),
       8},
      {MenuLayout,
       With({{1, 27, "\xDA", 8},
             {1, 28, kHorizontal21, 4},
             {1, 49, "\xBF", 8},
             {2, 27, "\xB3", 4},
             {2, 28, " Cuebatch Setup Menu ", -1},
             {2, 29, "Cuebatch Setup Menu", 15},
             {2, 49, "\xB3", 4},
             {3, 27, "\xC0", 8},
             {3, 28, kHorizontal21, 4},
             {3, 49, "\xD9", 8},
             {14, 27, "Please Enter Selection :", 9}},
            kMenuItems),
       9},
  };
  for (const LayoutCase& c : cases) {
    FillScreen('x');
    DrawScreen(c.layout);
    EXPECT_TRUE(ScreenIs(c.texts)) << "layout " << c.layout;
    EXPECT_EQ(Console().Foreground(), c.color_left) << "layout " << c.layout;
  }
}

TEST_F(ScreenLayoutsTest, ListHeaderIsDrawnOverTheScreenWithoutClearing) {
  FillScreen('.');
  DrawScreen(ListHeaderLayout);
  // The rule, with the crosses written over it.
  const std::string rule[] = {std::string(22, '\xC4'), std::string(10, '\xC4'),
                              std::string(12, '\xC4'), std::string(10, '\xC4'),
                              std::string(8, '\xC4')};
  const std::vector<Expect> texts = {
      {3, 5, "\xC4\xC4\xC4", 9}, {3, 8, "\xC5", 15},  {3, 9, rule[0], 9},  {3, 31, "\xC5", 15},
      {3, 32, rule[1], 9},       {3, 42, "\xC5", 15}, {3, 43, rule[2], 9}, {3, 55, "\xC5", 15},
      {3, 56, rule[3], 9},       {3, 66, "\xC5", 15}, {3, 67, rule[4], 9}, {2, 6, "#", 4},
      {2, 10, "Event Name", 4},  {2, 33, "File", 4},  {2, 44, "Date", 4},  {2, 57, "Time", 4},
      {2, 68, "Active", 4},
  };
  EXPECT_TRUE(ScreenIs(texts, '.'));
  EXPECT_EQ(Console().Foreground(), 4);
  EXPECT_EQ(Console().ClearCount(), 0u);
}

constexpr std::int16_t kUnknownNumbers[] = {-32768, -1, 5, 6, 100, 32767};

TEST_F(ScreenLayoutsTest, UnknownLayoutsAndModesDrawNothing) {
  for (const std::int16_t number : kUnknownNumbers) {
    FillScreen('.');
    SetColor(13);
    Locate(7, 9);
    DrawScreen(number);
    DrawLabelColons(number);
    DrawMenuItems(number);
    EXPECT_TRUE(ScreenIs({}, '.')) << number;
    EXPECT_EQ(Console().Foreground(), 13) << number;
    EXPECT_EQ(Console().CursorRow(), 7) << number;
    EXPECT_EQ(Console().CursorColumn(), 9) << number;
  }
  // Modes 2 and up of the colons, and 1 and up of the menu items, are unknown too.
  for (const std::int16_t mode : {std::int16_t{2}, std::int16_t{3}}) {
    FillScreen('.');
    DrawLabelColons(mode);
    EXPECT_TRUE(ScreenIs({}, '.')) << mode;
  }
  FillScreen('.');
  DrawMenuItems(1);
  EXPECT_TRUE(ScreenIs({}, '.'));
}

TEST_F(ScreenLayoutsTest, ColonsAndMenuItemsAloneDrawOnlyTheirCells) {
  FillScreen('.');
  DrawLabelColons(0);
  EXPECT_TRUE(ScreenIs(Colons(4, 13), '.'));
  EXPECT_EQ(Console().Foreground(), 8);

  FillScreen('.');
  DrawLabelColons(1);
  EXPECT_TRUE(ScreenIs(Colons(4, 11), '.'));

  FillScreen('.');
  DrawMenuItems(0);
  EXPECT_TRUE(ScreenIs(kMenuItems, '.'));
  EXPECT_EQ(Console().Foreground(), 9);
  // The items that end in a blank wrote that blank.
  EXPECT_TRUE(TextAt(6, 33, ">dit Events ", 9));
  EXPECT_TRUE(TextAt(7, 46, " ", 9));
  EXPECT_TRUE(TextAt(8, 44, " .", -1));
}

}  // namespace
}  // namespace cuebatch::testing
