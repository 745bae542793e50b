/*
 * Drives the browsing loop of the View screen with scripted keys and checks the pictures it
 * leaves. A test writes a store, queues keys in host_.keys and runs the loop; wherever the script
 * holds kLook, Looks keeps a copy of the console, so one run can be compared at several moments.
 * The later tests go below the loop and call ShowEventFields, ClearEventFields, PreviousEvent and
 * NextEvent directly, setting up the shared current event or event count themselves instead of
 * going through a store file.
 */
#include "screens/browse_loop.h"

#include <string>
#include <vector>

#include "platform/text.h"
#include "screens/browse_screens.h"
#include "screens/screen_check.h"
#include "store/event_store.h"

namespace cuebatch::testing {
namespace {

class BrowseLoopTest : public Scenario {
 protected:
  // The store has to be open before BrowseEvents reads from it. The loop ends on a quit key, so
  // each script needs one; the tests then expect -1 from Run.
  int RunView() {
    return Run([] {
      OpenStore(0);
      BrowseEvents();
    });
  }
  // Five events, named ONE to FIVE.
  void WriteFiveEvents() {
    // Name and file are the same word, so a test can check rows 7 and 9 against one expected value
    // and notice a screen that mixes two records.
    std::string bytes;
    for (const char* name : {"one", "two", "three", "four", "five"}) {
      bytes += MakeRecord(name, "C:\\", name);
    }
    WriteStore(bytes);
  }
};

TEST_F(BrowseLoopTest, ViewScreenShowsARecordCellByCell) {
  // Blanks around a value are there to be trimmed on the screen, while the two blanks inside "/a
  // /b" must stay.
  WriteStore(MakeRecord("  Backup job ", "c:\\tools ", "bk", "/a  /b", 1, "nightly copy",
                        "12-01-2026", "09:30:00"));
  Looks looks(host_);
  host_.keys = {kLook, "q"};
  EXPECT_EQ(RunView(), -1);
  ASSERT_EQ(looks.size(), 1u);
  // Each entry is row, column, text and color. The status line is made of pieces that meet without
  // a gap: columns 3 to 10, 11 to 14, 15 to 19 and 20 to 22.
  const std::vector<Expect> screen = {
      // Status line.
      {2, 3, "Event # ", 9},
      {2, 11, " 1  ", 12},
      {2, 15, "Of # ", 9},
      {2, 20, " 1 ", 4},
      // Labels and colons.
      {4, 3, "Time Created", 4},
      {5, 3, "Date Created", 4},
      {6, 3, "Active Event", 12},
      {7, 3, "Event Name", 12},
      {8, 3, "Event Path", 12},
      {9, 3, "Event File", 12},
      {10, 3, "Switches", 12},
      {11, 3, "Comments", 12},
      {4, 16, ":", 8},
      {5, 16, ":", 8},
      {6, 16, ":", 8},
      {7, 16, ":", 8},
      {8, 16, ":", 8},
      {9, 16, ":", 8},
      {10, 16, ":", 8},
      {11, 16, ":", 8},
      // Values: stamps bright white, text fields trimmed, upper case, bright green.
      {4, 18, "09:30:00", 15},
      {5, 18, "12-01-2026", 15},
      {6, 18, "YES", 11},
      {7, 18, "BACKUP JOB", 10},
      {8, 18, "C:\\TOOLS", 10},
      {9, 18, "BK", 10},
      {10, 18, "/A  /B", 10},
      {11, 18, "NIGHTLY COPY", 10},
      // Legend.
      {16, 3, "<", 9},
      {16, 4, "+", 4},
      {16, 5, "> Increase   ", 9},
      {16, 18, "<", 9},
      {16, 19, "-", 4},
      {16, 20, "> Decrease", 9},
      {17, 3, "<", 9},
      {17, 4, "Q", 4},
      {17, 5, ">uit", 9},
  };
  EXPECT_TRUE(ScreenIs(looks[0], screen));
  // The cursor rests below the Active word of row 6, so that word is written after the other
  // values. When no word is shown, the cursor stays below the comment instead.
  EXPECT_EQ(looks[0].CursorRow(), 7);
  EXPECT_EQ(looks[0].CursorColumn(), 1);
  // The stored text keeps its case.
  EXPECT_EQ(Trim(CurrentEvent().Text(EventName)), "Backup job");
}

TEST_F(BrowseLoopTest, PlusAndMinusStayWithinTheStore) {
  WriteFiveEvents();
  Looks looks(host_);
  // The shown number goes 1, 1 (the minus is held at the start), 2, then five pluses lead over 3
  // and 4 to 5 and stay there, one more plus changes nothing, and the last minus gives 4.
  host_.keys = {kLook, "-", kLook, "+", kLook, "+", "+",   "+",
                "+",   "+", kLook, "+", kLook, "-", kLook, "q"};
  EXPECT_EQ(RunView(), -1);
  struct Expected {
    const char* status;
    const char* name;
  };
  const Expected expected[] = {
      {"Event #  1  Of #  5", "ONE"},  {"Event #  1  Of #  5", "ONE"},
      {"Event #  2  Of #  5", "TWO"},  {"Event #  5  Of #  5", "FIVE"},
      {"Event #  5  Of #  5", "FIVE"}, {"Event #  4  Of #  5", "FOUR"},
  };
  ASSERT_EQ(looks.size(), std::size(expected));
  for (std::size_t i = 0; i < looks.size(); ++i) {
    EXPECT_EQ(RowFrom(looks[i], 2, 3), expected[i].status) << i;
    EXPECT_EQ(RowFrom(looks[i], 7, 18), expected[i].name) << i;
    EXPECT_EQ(RowFrom(looks[i], 9, 18), expected[i].name) << i;
  }
}

TEST_F(BrowseLoopTest, EmptyStoreShowsRecordOneOfNoneAsEmptyCells) {
  Looks looks(host_);
  host_.keys = {kLook, "+", kLook, "-", kLook, "Q"};
  EXPECT_EQ(RunView(), -1);
  ASSERT_EQ(looks.size(), 3u);
  for (const ConsoleModel& look : {looks[0], looks[1], looks[2]}) {
    // The shown number never falls below 1, even with a count of 0, so the loop reads a record
    // that the store does not have. Its Active bytes are zero, which reads as NO.
    EXPECT_EQ(RowFrom(look, 2, 3), "Event #  1  Of #  0");
    EXPECT_TRUE(TextIn(look, 6, 18, "NO", 9));
    // The fields of a record past the end are zero bytes, which trimming leaves.
    EXPECT_TRUE(TextIn(look, 4, 18, std::string(8, '\0')));
    EXPECT_TRUE(TextIn(look, 5, 18, std::string(10, '\0')));
    EXPECT_TRUE(TextIn(look, 7, 18, std::string(20, '\0')));
    EXPECT_TRUE(TextIn(look, 8, 18, std::string(60, '\0')));
    EXPECT_TRUE(TextIn(look, 12, 1, std::string(64, '\0')));
  }
}

TEST_F(BrowseLoopTest, StepsBlankTheValuesButNotTheStampsOrTheWrappedComment) {
  // From column 18 the comment would end in column 81, one past the row, so it moves as a whole to
  // row 12.
  const std::string long_comment(64, 'c');
  // The second record differs in what it leaves unwritten: no stamps, no switches, and an Active
  // that is neither 0 nor 1.
  WriteStore(MakeRecord("first", "C:\\A", "A", "/1", 1, long_comment, "12-01-2026", "09:30:00") +
             MakeRecord("second", "C:\\B", "B", "", 0.5f, "short", "", ""));
  Looks looks(host_);
  host_.keys = {kLook, "+", kLook, "+", kLook, "q"};
  EXPECT_EQ(RunView(), -1);
  ASSERT_EQ(looks.size(), 3u);
  // 64 characters do not fit from column 18: the comment starts on the row below.
  EXPECT_TRUE(TextIn(looks[0], 12, 1, std::string(64, 'C'), 10));
  EXPECT_EQ(RowFrom(looks[0], 11, 17), "");
  // The second plus is pressed on the last record, so it paints the same record again and both
  // pictures must agree.
  for (const ConsoleModel& look : {looks[1], looks[2]}) {
    // An Active of 0.5 shows no word, and the word before it was blanked.
    EXPECT_EQ(RowFrom(look, 6, 17), "");
    EXPECT_EQ(RowFrom(look, 7, 18), "SECOND");
    EXPECT_EQ(RowFrom(look, 10, 17), "");
    EXPECT_EQ(RowFrom(look, 11, 18), "SHORT");
    // Empty stamps write nothing over the earlier ones; the comment row below is not blanked.
    EXPECT_TRUE(TextIn(look, 4, 18, "09:30:00", 15));
    EXPECT_TRUE(TextIn(look, 5, 18, "12-01-2026", 15));
    EXPECT_TRUE(TextIn(look, 12, 1, std::string(64, 'C')));
    // Without an Active word the comment on row 11 is the last thing written.
    EXPECT_EQ(look.CursorRow(), 12);
    EXPECT_EQ(look.CursorColumn(), 1);
  }
}

TEST_F(BrowseLoopTest, KeysTheViewDoesNotKnowChangeNothing) {
  WriteFiveEvents();
  Looks looks(host_);
  // The script first moves to record 2 of 5, so a key wrongly taken as a step in either direction
  // would change the number. Two-character keys start with a NUL and need their length given, as a
  // plain literal would end there. The empty string is a poll that finds no key.
  host_.keys = {"+",
                kLook,
                std::string("\0H", 2),
                std::string("\0P", 2),
                "\r",
                "\x1b",
                "x",
                "a",
                "d",
                "t",
                "n",
                std::string("\0;", 2),
                "",
                kLook,
                "q"};
  EXPECT_EQ(RunView(), -1);
  ASSERT_EQ(looks.size(), 2u);
  EXPECT_TRUE(SameCells(looks[0], looks[1]));
  EXPECT_EQ(RowFrom(looks[1], 2, 3), "Event #  2  Of #  5");
}

TEST_F(BrowseLoopTest, EachVisitStartsAtRecordOne) {
  WriteFiveEvents();
  Looks looks(host_);
  // The first visit leaves at record 3, so a number carried over to the second visit would show.
  host_.keys = {"+", "+", "q", kLook, "q"};
  EXPECT_EQ(Run([] {
              OpenStore(0);
              BrowseEvents();
              BrowseEvents();
            }),
            -1);
  ASSERT_EQ(looks.size(), 1u);
  EXPECT_EQ(RowFrom(looks[0], 2, 3), "Event #  1  Of #  5");
  EXPECT_EQ(RowFrom(looks[0], 7, 18), "ONE");
}

TEST_F(BrowseLoopTest, EditModeWritesEveryValueBrightWhiteTwoRowsLower) {
  // The shared current event is filled by hand, with no store opened, since ShowEventFields takes
  // its values from there.
  CurrentEvent().bytes = {};
  const std::string record = MakeRecord(" name ", "c:\\p", "f", "s", 1, "c", "12-01-2026", "09:30");
  std::copy(record.begin(), record.end(), CurrentEvent().bytes.begin());
  // The dots make each written cell stand out, blanks included. Color 3 is set so that the
  // expected 15 can come from ShowEventFields alone.
  FillScreen('.');
  SetColor(3);
  ShowEventFields(1);
  // Row 8 is not listed although Active is 1: in this mode ShowEventFields leaves the word to
  // others. Rows 4 and 6, where the Edit screen has today's time and date, stay untouched too.
  const std::vector<Expect> values = {
      {5, 18, "09:30", 15}, {7, 18, "12-01-2026", 15}, {9, 18, "NAME", 15}, {10, 18, "C:\\P", 15},
      {11, 18, "F", 15},    {12, 18, "S", 15},         {13, 18, "C", 15},
  };
  EXPECT_TRUE(ScreenIs(values, '.'));

  // A mode outside the known ones writes nothing at all.
  for (const std::int16_t mode : {std::int16_t{-1}, std::int16_t{2}}) {
    FillScreen('.');
    ShowEventFields(mode);
    EXPECT_TRUE(ScreenIs({}, '.')) << mode;
  }
}

TEST_F(BrowseLoopTest, ClearEventFieldsBlanksTheWordAndTheFiveRowsBelow) {
  // Rows 6 and 8 are where the View and the Edit screen show the Active word.
  for (const std::int16_t row : {std::int16_t{6}, std::int16_t{8}}) {
    FillScreen('.');
    SetColor(5);
    ClearEventFields(row);
    // From column 18 the field blanks end in column 77 and the comment blanks in 78. Text beyond
    // that, or a comment wrapped onto the next row, is not removed by ClearEventFields.
    const std::string word(4, ' '), field(60, ' '), comment(61, ' ');
    const std::vector<Expect> blanks = {
        {row, 18, word, 5},      {row + 1, 18, field, 5}, {row + 2, 18, field, 5},
        {row + 3, 18, field, 5}, {row + 4, 18, field, 5}, {row + 5, 18, comment, 5},
    };
    EXPECT_TRUE(ScreenIs(blanks, '.')) << row;
    EXPECT_EQ(Console().Foreground(), 5);
  }
}

TEST_F(BrowseLoopTest, PreviousAndNextKeepTheNumberWithinTheStore) {
  struct Case {
    float count;
    std::int16_t n, previous, next;
  };
  // The upper bound is applied before the lower one, so a count of 0 still gives 1. PreviousEvent
  // does not look at the count: 9 of 5 becomes 8, while NextEvent brings it back to 5. The cases
  // at 32767 and -32768 check that a step at the ends of the 16-bit range does not wrap around.
  const Case cases[] = {
      {5, 1, 1, 2},      {5, 3, 2, 4},
      {5, 5, 4, 5},      {0, 1, 1, 1},
      {1, 1, 1, 1},      {5, 9, 8, 5},
      {5, -4, 1, 1},     {32767, 32767, 32766, 32767},
      {3, -32768, 1, 1}, {32767, 32766, 32765, 32767},
  };
  for (const Case& c : cases) {
    SetEventCount(c.count);
    // Both functions change their argument as well as return the new number, so n is set afresh
    // before the second call.
    std::int16_t n = c.n;
    EXPECT_EQ(PreviousEvent(n), c.previous) << c.n << " of " << c.count;
    EXPECT_EQ(n, c.previous);
    n = c.n;
    EXPECT_EQ(NextEvent(n), c.next) << c.n << " of " << c.count;
    EXPECT_EQ(n, c.next);
  }
}

}  // namespace
}  // namespace cuebatch::testing
