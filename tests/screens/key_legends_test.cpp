/*
 * Draws the key legends, the event number line and the active flag on the model console and checks
 * characters, colours and the final cursor position. For the legends, LegendTexts turns a table of
 * rows into coloured pieces of text, and ScreenIs then checks those pieces and that the rest of
 * the screen is untouched. Other tests first put dots or x's on the screen, so that even a written
 * blank becomes visible.
 */
#include "screens/key_legends.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "screens/screen_check.h"
#include "store/event_store.h"

namespace cuebatch::testing {
namespace {

using KeyLegendsTest = Scenario;

// One legend row as the screen shows it: the left entry at column 3, and the right entry at its
// column (0: none). Each entry reads "<" letter ">" word.
struct LegendRow {
  int row;
  std::string_view left;
  int right_column;
  std::string_view right;
};

struct LegendCase {
  std::int16_t mode;
  // Listed from top to bottom, because the cursor check takes the last element as the lowest row.
  std::vector<LegendRow> rows;
};

// Brackets and words light blue, key letters red; the blanks between the two entries are written
// in light blue as well.
std::vector<Expect> LegendTexts(const std::vector<LegendRow>& rows,
                                std::vector<std::string>& gaps) {
  std::vector<Expect> texts;
  // The returned texts hold views into these strings, so the caller owns the vector and must keep
  // it as long as the texts. A row adds at most one gap, so this reserve prevents reallocation;
  // moving a short string would move its characters and leave earlier views dangling.
  gaps.reserve(rows.size());
  for (const LegendRow& row : rows) {
    // Splits an entry by colour: "<A>ctive" at column 3 gives "<" at 3, the red "A" at 4 and
    // ">ctive" from 5.
    const auto entry = [&](int column, std::string_view text) {
      texts.push_back({row.row, column, text.substr(0, 1), 9});
      texts.push_back({row.row, column + 1, text.substr(1, 1), 4});
      texts.push_back({row.row, column + 2, text.substr(2), 9});
    };
    entry(3, row.left);
    if (row.right_column == 0) continue;
    // The gap runs from the end of the left entry to the right one. "<A>ctive" fills columns 3 to
    // 10, so with the right entry at 16 the gap is 5 blanks from column 11. The right column must
    // not lie before the gap column, or the negative difference would become a huge length.
    const int gap_column = 3 + static_cast<int>(row.left.size());
    gaps.emplace_back(static_cast<std::size_t>(row.right_column - gap_column), ' ');
    texts.push_back({row.row, gap_column, gaps.back(), 9});
    entry(row.right_column, row.right);
  }
  return texts;
}

TEST_F(KeyLegendsTest, EachModeDrawsItsRowsWithTheLettersInsideTheBrackets) {
  const LegendCase cases[] = {
      {EntryLegend,
       {{16, "<A>ctive", 16, "<N>ame"},
        {17, "<C>omments", 16, "<P>ath"},
        {18, "<F>ile", 16, "<S>witches"},
        {19, "<Q>uit", 0, ""}}},
      {DeleteLegend, {{16, "<+> Increase", 20, "<D>elete"}, {17, "<-> Decrease", 20, "<Q>uit"}}},
      {EditLegend,
       {{16, "<+> Increase", 18, "<-> Decrease"},
        {17, "<A>ctive", 18, "<N>ame"},
        {18, "<C>omments", 18, "<P>ath"},
        {19, "<F>ile", 18, "<S>witches"},
        {20, "<Q>uit", 0, ""}}},
      {PrintLegend,
       {{16, "<+> Increase", 18, "<-> Decrease"},
        {17, "<P>rint All", 18, "<S>ingle"},
        {18, "<Q>uit", 0, ""}}},
      {TestLegend, {{16, "<+> Increase", 18, "<-> Decrease"}, {17, "<T>est", 18, "<Q>uit"}}},
      {ViewLegend, {{16, "<+> Increase", 18, "<-> Decrease"}, {17, "<Q>uit", 0, ""}}},
  };
  for (const LegendCase& c : cases) {
    ClearScreen();
    DrawLegend(c.mode);
    std::vector<std::string> gaps;
    EXPECT_TRUE(ScreenIs(LegendTexts(c.rows, gaps))) << "mode " << c.mode;
    // Red stays the current colour after a legend, so text printed next appears in red unless a
    // colour is set first.
    EXPECT_EQ(Console().Foreground(), 4) << "mode " << c.mode;
    // The entry legend ends in row 19, for example, and leaves the cursor in row 20.
    EXPECT_EQ(Console().CursorRow(), c.rows.back().row + 1) << "mode " << c.mode;
    EXPECT_EQ(Console().CursorColumn(), 1) << "mode " << c.mode;
  }
}

TEST_F(KeyLegendsTest, UnknownModeDrawsNothingAndKeepsTheColour) {
  for (const std::int16_t mode : {std::int16_t{-1}, std::int16_t{6}, std::int16_t{32767}}) {
    FillScreen('.');
    // The colour is set after FillScreen, which itself changes it to 7.
    SetColor(13);
    DrawLegend(mode);
    EXPECT_TRUE(ScreenIs({}, '.')) << mode;
    EXPECT_EQ(Console().Foreground(), 13) << mode;
  }
}

TEST_F(KeyLegendsTest, StatusLineMovesRightAsTheNumberGrows) {
  struct Case {
    std::int16_t number, count;
    std::string_view text;    // row 2 from column 3
    std::string_view colors;  // one hex digit per cell of text
  };
  // The number's cells include the blank before it, which is where a minus sign goes, so 1 and -3
  // take the same width. In the first case 8 cells of "Event # " are followed by 4 for the number,
  // 5 for "Of # " and 3 for the count. A second digit adds one C and moves "Of #" from column 15
  // to 16.
  const Case cases[] = {
      {1, 0, "Event #  1  Of #  0 ", "99999999CCCC99999444"},
      {1, 5, "Event #  1  Of #  5 ", "99999999CCCC99999444"},
      {10, 9, "Event #  10  Of #  9 ", "99999999CCCCC99999444"},
      {12345, 32767, "Event #  12345  Of #  32767 ", "99999999CCCCCCCC999994444444"},
      {-3, 2, "Event # -3  Of #  2 ", "99999999CCCC99999444"},
  };
  for (const Case& c : cases) {
    FillScreen('.');
    ShowEventNumber(c.number, c.count);
    EXPECT_TRUE(TextAt(2, 3, c.text)) << c.number;
    // Column 3 of the screen is index 2 of the row's colour string.
    EXPECT_EQ(Colors(2).substr(2, c.colors.size()), c.colors) << c.number;
    // Nothing around it is touched, and the cursor is at the start of the next row.
    EXPECT_TRUE(TextAt(2, 1, "..")) << c.number;
    EXPECT_TRUE(TextAt(2, 3 + static_cast<int>(c.text.size()), "...")) << c.number;
    EXPECT_EQ(Console().CursorRow(), 3);
    EXPECT_EQ(Console().CursorColumn(), 1);
  }
  // "Of #" of a two-digit number starts in column 16.
  ShowEventNumber(10, 9);
  EXPECT_TRUE(TextAt(2, 16, "Of #", 9));
}

TEST_F(KeyLegendsTest, ActiveFlagShowsAWordForExactlyZeroAndOne) {
  struct Case {
    float active;
    std::string_view shown;  // at row 6, column 18, over "xxxx"
    int color;
  };
  // A colour of -1 marks values that draw nothing. Negative zero equals zero and so shows NO,
  // while NaN equals neither number. The values 0.5 and 1.0000001, the next float above 1, would
  // expose a comparison that rounds or allows a tolerance.
  const Case cases[] = {
      {0.0f, "NOxx", 9},        {-0.0f, "NOxx", 9},
      {1.0f, "YESx", 11},       {0.5f, "xxxx", -1},
      {2.0f, "xxxx", -1},       {-1.0f, "xxxx", -1},
      {1.0000001f, "xxxx", -1}, {std::numeric_limits<float>::quiet_NaN(), "xxxx", -1},
  };
  for (const Case& c : cases) {
    ClearScreen();
    Locate(6, 18);
    SetColor(7);
    // The x's show how many cells are written: NO must leave two of them and YES one, so neither
    // word brings trailing blanks.
    PrintText("xxxx");
    CurrentEvent().SetActive(c.active);
    ShowActiveFlag(6);
    EXPECT_TRUE(TextAt(6, 18, c.shown)) << c.active;
    if (c.color >= 0) {
      // The colour is checked on the word alone, as the x's after it keep colour 7.
      const int word = c.shown[0] == 'N' ? 2 : 3;
      EXPECT_TRUE(TextAt(6, 18, c.shown.substr(0, word), c.color)) << c.active;
      EXPECT_EQ(Console().CursorRow(), 7);
      EXPECT_EQ(Console().CursorColumn(), 1);
    }
  }
}

// The flag does not clear what it draws over. A screen that switches from YES to NO has to blank
// the third cell itself, as the entry form does.
TEST_F(KeyLegendsTest, NoOverYesLeavesTheLastLetterOfYes) {
  CurrentEvent().SetActive(1);
  ShowActiveFlag(8);
  CurrentEvent().SetActive(0);
  ShowActiveFlag(8);
  EXPECT_TRUE(TextAt(8, 18, "NOS"));
  EXPECT_TRUE(TextAt(8, 18, "NO", 9));
  EXPECT_TRUE(TextAt(8, 20, "S", 11));
}

}  // namespace
}  // namespace cuebatch::testing
