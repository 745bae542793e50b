// The heights the screens need, measured screen by screen: each screen is brought to where it
// waits for a key, and the rows it uses are counted, from the highest row that holds anything (or
// the cursor) to the lowest. A window of kMinimumRows shows every screen whole but those with a
// line low down besides (the notice of another session), which lose rows at the top, never the
// cursor, the field being typed, the legend or that line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/posix/terminfo.h"
#include "host/terminal/terminal_view.h"
#include "platform/console/console.h"
#include "platform/text.h"
#include "screens/screen_check.h"
#include "support/key_script.h"
#include "support/test_platform.h"
#include "support/vt_screen.h"

namespace cuebatch::testing {
namespace {

struct HeightCase {
  const char* what;
  std::vector<std::string> keys;  // kLook where the screen is measured
  int first;                      // the highest row used
  int last;                       // the lowest
  bool whole;                     // shown whole in a window of kMinimumRows
};

void PrintTo(const HeightCase& c, std::ostream* out) {
  *out << c.what;
}

// The rows used: those that hold anything, and the cursor's.
std::pair<int, int> RowsUsed(const ConsoleModel& screen) {
  int first = screen.CursorRow();
  int last = screen.CursorRow();
  for (int row = 1; row <= kScreenRows; ++row) {
    if (RowFrom(screen, row).empty()) continue;
    first = std::min(first, row);
    last = std::max(last, row);
  }
  return {first, last};
}

class ScreenHeights : public Scenario, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(ScreenHeights, FitTheSmallestWindow) {
  const HeightCase& c = GetParam();
  WriteStore(MakeRecord("ONE", "C:\\", "TRUE", "", 1) + MakeRecord("TWO", "C:\\", "TRUE", "", 1));
  bool changed = false;
  // The Edit screen's notice: another session changes the event while it is shown.
  Looks looks(host_, kLook, [&] {
    if (!changed && !host_.keys.empty() && host_.keys.front() == "!") {
      changed = true;
      WriteStore(MakeRecord("RENAMED", "C:\\", "TRUE", "", 1) +
                 MakeRecord("TWO", "C:\\", "TRUE", "", 1));
      host_.keys.front() = "";
    }
  });
  host_.keys = KeyScript(c.keys);
  RunMain({"-C"});
  ASSERT_EQ(looks.size(), 1u);
  const ConsoleModel& screen = looks[0];
  const auto [first, last] = RowsUsed(screen);
  EXPECT_EQ(first, c.first);
  EXPECT_EQ(last, c.last);
  EXPECT_EQ(last - first + 1 <= kMinimumRows, c.whole);

  // In a window of kMinimumRows: the cursor and the lowest row used are in sight, and all of it
  // when it fits.
  const auto caps = LoadTerminalCaps("xterm-256color");
  ASSERT_TRUE(caps);
  ConsoleModel model = screen;
  model.MarkAllDirty();
  TerminalView view(*caps);
  view.Resize(kMinimumRows, kScreenColumns);
  VtScreen term(kMinimumRows, kScreenColumns, true, "", false);
  term.Feed(view.Frame(model));
  const int top = std::max(0, last - kMinimumRows);
  for (int row = std::max(first, top + 1); row <= last; ++row) {
    std::string wanted;
    for (const char ch : RowFrom(screen, row)) {
      AppendUtf8(wanted, Cp437ToUnicode(static_cast<std::uint8_t>(ch)));
    }
    const std::string shown = term.Text(row - top, 1, kScreenColumns);
    EXPECT_EQ(shown.substr(0, shown.find_last_not_of(' ') + 1), wanted) << "row " << row;
  }
  EXPECT_EQ(term.CursorRow() + top, screen.CursorRow());
  if (c.whole) {
    EXPECT_LE(top + 1, first);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenHeights,
    ::testing::Values(
        HeightCase{"SetupMenu", {"", kLook, "q"}, 1, 14, true},
        HeightCase{"EntryFormTypingTheName", {"a", "n", "H", kLook, "\r", "q", "q"}, 2, 19, true},
        HeightCase{"View", {"v", kLook, "q", "q"}, 2, 17, true},
        HeightCase{"EditTypingAComment", {"e", "c", "x", kLook, "\r", "q", "q"}, 2, 20, true},
        HeightCase{
            "EditWithTheNoticeOfAnotherSession", {"e", "!", "a", kLook, "q", "q"}, 2, 22, false},
        HeightCase{"DeleteAsking", {"d", "d", kLook, "n", "q", "q"}, 2, 19, true},
        HeightCase{"Print", {"p", kLook, "q", "q"}, 2, 18, true},
        HeightCase{"Test", {"t", kLook, "q", "q"}, 2, 17, true}),
    [](const ::testing::TestParamInfo<HeightCase>& height) { return height.param.what; });

// The help and closing screens, left on the terminal at the end.
using ScreenHeightsAtTheEnd = Scenario;

TEST_F(ScreenHeightsAtTheEnd, TheHelpAndClosingScreensFit) {
  struct Case {
    const char* what;
    const char* argument;
    int last;  // the lowest row used: the cursor's, below the text
  };
  const Case cases[] = {{"help", "-H", 14}, {"closing screen", "-C", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_.keys = {"q"};
    EXPECT_EQ(RunMain({c.argument}), 0);
    const auto [first, last] = RowsUsed(Console());
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, c.last);
    EXPECT_LE(last - first + 1, kMinimumRows);
  }
}

}  // namespace
}  // namespace cuebatch::testing
