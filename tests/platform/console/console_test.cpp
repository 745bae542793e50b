#include "platform/console/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace cuebatch {
namespace {

struct Expected {
  int row, column;
  std::string text;
};

struct PrintCase {
  const char* name;
  std::function<void(ConsoleModel&)> steps;
  int cursor_row, cursor_column;
  std::vector<Expected> cells;
};

std::string Repeat(char c, int n) {
  return std::string(static_cast<std::size_t>(n), c);
}

using Rows = std::vector<std::string>;

TEST(ConsoleTest, PrintRules) {
  const std::string eighty = Repeat('x', 80);
  const std::vector<PrintCase> cases = {
      {"a line ends at column 1 of the next row",
       [](ConsoleModel& m) { m.Print("abc", true); },
       2,
       1,
       {{1, 1, "abc"}}},
      {"text leaves the cursor after it",
       [](ConsoleModel& m) { m.Print("abc", false); },
       1,
       4,
       {{1, 1, "abc"}}},
      {"text longer than the rest of the row starts on the next row",
       [](ConsoleModel& m) {
         m.Locate(3, 75);
         m.Print("abcdefgh", false);
       },
       4,
       9,
       {{3, 75, "      "}, {4, 1, "abcdefgh"}}},
      {"text that just fits stays on its row",
       [](ConsoleModel& m) {
         m.Locate(3, 75);
         m.Print("abcdef", false);
       },
       3,
       80,
       {{3, 75, "abcdef"}, {4, 1, " "}}},
      {"after a full row the next item starts on the next row",
       [](ConsoleModel& m) {
         m.Locate(3, 75);
         m.Print("abcdef", false);
         m.Print("g", false);
       },
       4,
       2,
       {{3, 75, "abcdef"}, {4, 1, "g"}}},
      {"text from column 1 longer than the row continues on the next row",
       [](ConsoleModel& m) {
         m.Locate(5, 1);
         m.Print(Repeat('a', 80) + "bbbb", false);
       },
       6,
       5,
       {{5, 1, Repeat('a', 80)}, {6, 1, "bbbb "}}},
      {"a full row then a line end moves down once",
       [eighty](ConsoleModel& m) {
         m.Locate(5, 1);
         m.Print(eighty, true);
       },
       6,
       1,
       {{5, 1, eighty}, {6, 1, Repeat(' ', 80)}}},
      {"an empty line end from the middle of a row",
       [](ConsoleModel& m) {
         m.Locate(7, 10);
         m.Print("", true);
       },
       8,
       1,
       {}},
      {"a number is a blank, its digits and a blank",
       [](ConsoleModel& m) {
         m.Print("[", false);
         m.PrintNumber(5, false);
         m.Print("]", false);
       },
       1,
       6,
       {{1, 1, "[ 5 ]"}}},
      {"a negative number",
       [](ConsoleModel& m) {
         m.Print("[", false);
         m.PrintNumber(-12, false);
         m.Print("]", false);
       },
       1,
       7,
       {{1, 1, "[-12 ]"}}},
      {"a number with a line end",
       [](ConsoleModel& m) {
         m.Locate(2, 3);
         m.PrintNumber(32767, true);
       },
       3,
       1,
       {{2, 3, " 32767 "}}},
      {"a number that fits with its trailing blank in column 80",
       [](ConsoleModel& m) {
         m.Locate(1, 78);
         m.PrintNumber(5, false);
       },
       1,
       80,
       {{1, 78, " 5 "}}},
      {"the trailing blank of a number counts in the wrap",
       [](ConsoleModel& m) {
         m.Locate(1, 79);
         m.PrintNumber(5, false);
       },
       2,
       4,
       {{1, 79, "  "}, {2, 1, " 5 "}}},
      {"blanks are printed as an item",
       [](ConsoleModel& m) {
         m.Print("ab", false);
         m.Print(Repeat(' ', 3), false);
         m.Print("c", false);
       },
       1,
       7,
       {{1, 1, "ab   c"}}},
      {"a line end on row 24 scrolls rows 1 to 24",
       [](ConsoleModel& m) {
         m.Print("top", true);
         m.Print("second", true);
         m.Locate(24, 1);
         m.Print("bottom", true);
       },
       24,
       1,
       {{1, 1, "second"}, {23, 1, "bottom"}, {24, 1, Repeat(' ', 80)}}},
      {"row 25 is written only by placing the cursor there and never scrolls",
       [](ConsoleModel& m) {
         m.Locate(25, 1);
         m.Print("status", false);
         m.Locate(24, 1);
         m.Print("x", true);
       },
       24,
       1,
       {{23, 1, "x"}, {25, 1, "status"}}},
      {"a line end on row 25 scrolls rows 1 to 24 and leaves the cursor on row 24",
       [](ConsoleModel& m) {
         m.Locate(24, 1);
         m.Print("above", false);
         m.Locate(25, 1);
         m.Print("last", true);
       },
       24,
       1,
       {{23, 1, "above"}, {24, 1, Repeat(' ', 80)}, {25, 1, "last"}}},
      {"a wrap on row 24 scrolls",
       [](ConsoleModel& m) {
         m.Locate(24, 1);
         m.Print("old", false);
         m.Locate(24, 78);
         m.Print("abcd", false);
       },
       24,
       5,
       {{23, 1, "old"}, {24, 1, "abcd "}}},
      {"clearing blanks the screen and homes the cursor",
       [](ConsoleModel& m) {
         m.Locate(10, 10);
         m.Print("gone", false);
         m.Clear();
       },
       1,
       1,
       {{10, 10, "    "}}},
      {"Locate places the cursor", [](ConsoleModel& m) { m.Locate(25, 80); }, 25, 80, {}},
  };
  for (const PrintCase& c : cases) {
    ConsoleModel model;
    c.steps(model);
    EXPECT_EQ(model.CursorRow(), c.cursor_row) << c.name;
    EXPECT_EQ(model.CursorColumn(), c.cursor_column) << c.name;
    for (const Expected& e : c.cells) {
      EXPECT_EQ(model.RowText(e.row).substr(static_cast<std::size_t>(e.column - 1), e.text.size()),
                e.text)
          << c.name << ", row " << e.row;
    }
  }
}

TEST(ConsoleTest, ColoursApplyToLaterOutputAndClears) {
  ConsoleModel model;
  model.SetColor(12, 1);
  model.Print("r", false);
  model.SetColor(14, -1);  // the background stays
  model.Print("y", false);
  EXPECT_EQ(model.At(1, 1), (Cell{'r', 12, 1}));
  EXPECT_EQ(model.At(1, 2), (Cell{'y', 14, 1}));
  EXPECT_EQ(model.At(1, 3), (Cell{' ', 7, 0}));
  model.Clear();
  EXPECT_EQ(model.At(25, 80), (Cell{' ', 14, 1}));
  model.SetColor(3, 0);
  model.Locate(24, 1);
  model.Print("x", true);  // the row scrolled in takes the current colours
  EXPECT_EQ(model.At(24, 1), (Cell{' ', 3, 0}));
  EXPECT_EQ(model.At(23, 1), (Cell{'x', 3, 0}));
}

TEST(ConsoleTest, ServicesActOnTheOneScreen) {
  Console().Reset();
  Locate(2, 5);
  SetColor(10);
  PrintText("ab");
  PrintSpaces(2);
  PrintNumber(-3, false);
  PrintLine("z");
  EXPECT_EQ(Console().RowText(2).substr(4, 9), "ab  -3 z ");
  EXPECT_EQ(Console().At(2, 5).fg, 10);
  EXPECT_EQ(Console().CursorRow(), 3);
  EXPECT_EQ(Console().CursorColumn(), 1);
  EXPECT_EQ(Console().TakeChangedRows(), Rows{"    ab  -3 z"});
  ClearScreen();
  EXPECT_EQ(Console().RowText(2), std::string(80, ' '));
  EXPECT_EQ(Console().CursorRow(), 1);
  EXPECT_EQ(Console().TakeTranscript(), "ab  -3 z\n");
  Console().Reset();
}

// The transcript has each text once: a screen repainting its clock or status line while it waits
// for a key adds nothing until a key has come.
TEST(ConsoleTest, TheTranscriptLeavesOutRepaintsUntilAKeyComes) {
  ConsoleModel model;
  model.Clear();
  model.Locate(4, 18);
  model.Print("10:00:00", true);
  model.Locate(4, 18);
  model.Print("10:00:01", true);  // a repaint of the same place: left out
  model.Locate(6, 1);
  model.Print("other", false);
  EXPECT_EQ(model.TakeTranscript(), "10:00:00\nother");
  model.KeyCame();
  model.Locate(4, 18);
  model.Print("10:00:02", true);
  EXPECT_EQ(model.TakeTranscript(), "10:00:02\n");
  // Lines that scroll the screen all stay, though each is printed on row 24.
  model.Locate(24, 1);
  for (const char* line : {"one", "two", "three"}) model.Print(line, true);
  EXPECT_EQ(model.TakeTranscript(), "one\ntwo\nthree\n");
  // A clear starts afresh.
  model.Locate(4, 18);
  model.Print("x", false);
  model.Clear();
  model.Locate(4, 18);
  model.Print("y", false);
  EXPECT_EQ(model.TakeTranscript(), "xy");
}

// Without a terminal the screen comes out as the rows that changed, each whole without its
// trailing blanks, top to bottom; at a key wait once a wait, so that a clock repainted while the
// screen waits comes once a key.
TEST(ConsoleTest, ChangedRowsComeOnceAKeyWait) {
  ConsoleModel model;
  model.Clear();
  model.Locate(6, 3);
  model.Print("Event Name", false);
  model.Locate(4, 18);
  model.Print("10:00:00", true);
  EXPECT_EQ(model.TakeRowsAtKeyWait(), (Rows{"                 10:00:00", "  Event Name"}));
  model.Locate(4, 18);
  model.Print("10:00:01", true);  // repainted while the screen waits
  EXPECT_EQ(model.TakeRowsAtKeyWait(), Rows{});
  model.KeyCame();
  model.Locate(6, 17);
  model.Print(": NEW", false);
  EXPECT_EQ(model.TakeRowsAtKeyWait(),
            (Rows{"                 10:00:01", "  Event Name    : NEW"}));
  // Nothing changed: nothing comes, key or no key.
  model.KeyCame();
  model.Locate(4, 18);
  model.Print("10:00:01", true);
  EXPECT_EQ(model.TakeRowsAtKeyWait(), Rows{});
  // Outside a key wait (before a child program, at the end), whatever changed comes.
  model.Locate(4, 18);
  model.Print("10:00:02", true);
  EXPECT_EQ(model.TakeChangedRows(), Rows{"                 10:00:02"});
}

TEST(ConsoleTest, ChangedRowsLeaveOutBlankRowsAndKeepWhatScrolledAway) {
  ConsoleModel model;
  model.Clear();
  model.Locate(3, 1);
  model.Print("kept", false);
  model.Locate(5, 1);
  model.Print("gone", false);
  EXPECT_EQ(model.TakeChangedRows(), (Rows{"kept", "gone"}));
  // A cleared screen drawn again: a row that is the same as before is no change, a row gone
  // blank is left out, and a row drawn again after it went blank comes again.
  model.Clear();
  model.Locate(3, 1);
  model.Print("kept", false);
  model.Locate(7, 1);
  model.Print("new", false);
  EXPECT_EQ(model.TakeChangedRows(), Rows{"new"});
  model.Locate(5, 1);
  model.Print("gone", false);
  EXPECT_EQ(model.TakeChangedRows(), Rows{"gone"});
  // What is cleared before anyone took it still comes, before what came after the clear.
  model.Locate(9, 1);
  model.Print("Bad command or file name", true);
  model.Clear();
  model.Locate(5, 1);
  model.Print("after", false);
  EXPECT_EQ(model.TakeChangedRows(), (Rows{"Bad command or file name", "after"}));
  // Lines that scroll the screen all come, in order, those that left the top first; what had
  // come already and only moved up does not come again.
  model.Locate(24, 1);
  Rows printed;
  for (int i = 1; i <= 30; ++i) {
    printed.push_back("line " + std::to_string(i));
    model.Print(printed.back(), true);
  }
  EXPECT_EQ(model.TakeChangedRows(), printed);
  model.Print("one more", true);
  EXPECT_EQ(model.TakeChangedRows(), Rows{"one more"});
}

// A text printed on past the last column is one line, on the screen and once it has scrolled
// off the top; an item that starts on a new row because it would not fit is a line of its own.
TEST(ConsoleTest, ATextThatRunsOnIsOneLine) {
  const std::string message =
      "Gave up after 30 seconds of waiting for another Cuebatch to finish writing the event "
      "file: nothing was changed";
  ConsoleModel model;
  model.Clear();
  model.Locate(23, 1);
  model.Print(message, true);
  EXPECT_EQ(model.TakeChangedRows(), Rows{message});
  model.Locate(10, 75);
  model.Print("short", false);
  model.Print("next item", false);
  EXPECT_EQ(model.TakeChangedRows(), (Rows{"                                                  "
                                           "                        short",
                                           "next item"}));
  model.Locate(24, 1);
  model.Print(message, true);
  for (int i = 0; i < 30; ++i) model.Print("filler", true);
  const Rows rows = model.TakeChangedRows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), message);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), message), 1);
}

TEST(ConsoleTest, DirtyRangesCoverWhatWasWritten) {
  ConsoleModel model;
  for (int row = 1; row <= kScreenRows; ++row) model.TakeDirty(row);
  model.Locate(4, 10);
  model.Print("abc", false);
  const DirtyRange range = model.TakeDirty(4);
  EXPECT_EQ(range.first, 10);
  EXPECT_EQ(range.last, 12);
  EXPECT_TRUE(model.TakeDirty(4).empty());
  EXPECT_TRUE(model.TakeDirty(5).empty());
}

}  // namespace
}  // namespace cuebatch
