#include "host/terminal/terminal_view.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "host/posix/terminal_charset.h"
#include "host/posix/terminfo.h"
#include "platform/console/console.h"
#include "platform/text.h"
#include "screens/screen_layouts.h"
#include "support/case_names.h"
#include "support/vt_screen.h"

namespace cuebatch {
namespace {

using testing::VtScreen;

TerminalCaps Caps(const std::string& term) {
  const auto caps = LoadTerminalCaps(term);
  if (!caps) ADD_FAILURE() << "no terminfo entry for " << term;
  return caps.value_or(TerminalCaps{});
}

// Checks that the terminal shows the model: every glyph, every background, and the foreground
// (or, with fewer than 16 colours, the base colour and bold) of every cell that is not blank.
// A terminal of fewer rows shows the model's rows from top + 1 on.
::testing::AssertionResult ShowsModel(const VtScreen& term, const ConsoleModel& model,
                                      const TerminalCaps& caps, int rows = kScreenRows,
                                      int top = 0) {
  if (!term.Errors().empty()) return ::testing::AssertionFailure() << term.Errors().front();
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      // A terminal that wraps at once when its last cell is written shows that cell only when
      // it can insert a cell.
      const bool last_cell = r == rows && c == kScreenColumns;
      if (last_cell && caps.wraps_at_margin && !caps.delays_wrap &&
          !caps.Has(Capability::kInsertChars)) {
        continue;
      }
      const Cell& cell = model.At(r + top, c);
      const VtScreen::Cell& shown = term.At(r, c);
      const char32_t want = Cp437ToUnicode(cell.ch);
      bool ok = shown.ch == want;
      if (caps.HasColors()) {
        ok = ok && shown.bg == AnsiColor(cell.bg);
        if (want != U' ') {
          if (caps.colors >= 16) {
            ok = ok && shown.fg == AnsiColor(cell.fg) && !shown.bold;
          } else {
            ok = ok && shown.fg == AnsiColor(cell.fg & 7) && shown.bold == (cell.fg >= 8);
          }
        }
      } else if (want != U' ') {
        // Without colours: bright is bold, the key letters' yellow underlined too.
        ok = ok && shown.bold == (cell.fg >= 8 && caps.Has(Capability::kBold)) &&
             shown.underline == (cell.fg == 14 && caps.Has(Capability::kUnderline));
      }
      if (!ok) {
        return ::testing::AssertionFailure()
               << "row " << r + top << " column " << c << ": model has byte " << int{cell.ch}
               << " fg " << int{cell.fg} << " bg " << int{cell.bg} << "; terminal shows U+"
               << std::hex << static_cast<unsigned>(shown.ch) << std::dec << " fg "
               << testing::Describe(shown.fg) << " bg " << testing::Describe(shown.bg)
               << (shown.bold ? " bold" : "");
      }
    }
  }
  if (term.CursorRow() + top != model.CursorRow() || term.CursorColumn() != model.CursorColumn()) {
    return ::testing::AssertionFailure()
           << "cursor at " << term.CursorRow() << "," << term.CursorColumn() << ", model at "
           << model.CursorRow() << "," << model.CursorColumn();
  }
  return ::testing::AssertionSuccess();
}

// Writes n random cells: any byte, any colours, short texts and blanks among them.
void Scribble(ConsoleModel& model, std::mt19937& random, int n) {
  for (int i = 0; i < n; ++i) {
    model.SetColor(static_cast<int>(random() % 16), static_cast<int>(random() % 8));
    model.Locate(static_cast<int>(random() % kScreenRows) + 1,
                 static_cast<int>(random() % kScreenColumns) + 1);
    std::string text(random() % 12 + 1, ' ');
    if (random() % 3 != 0) {
      for (char& ch : text) ch = static_cast<char>(random() % 256);
    }
    model.Print(text, false);
  }
}

class EveryTerminal : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryTerminal, FramesBringTheTerminalToTheModel) {
  const TerminalCaps caps = Caps(GetParam());
  ConsoleModel model;
  TerminalView view(caps);
  VtScreen term =
      VtScreen::FramesOnly(kScreenRows, kScreenColumns, caps.wraps_at_margin && !caps.delays_wrap);
  std::mt19937 random(7);
  model.SetColor(7, 1);
  model.Clear();
  for (int round = 0; round < 30; ++round) {
    Scribble(model, random, round % 5 == 0 ? 40 : 3);
    term.Feed(view.Frame(model));
    ASSERT_TRUE(ShowsModel(term, model, caps)) << GetParam() << ", round " << round;
  }
}

TEST_P(EveryTerminal, NothingChangedIsNoOutput) {
  ConsoleModel model;
  TerminalView view(Caps(GetParam()));
  model.Clear();
  model.Print("Some text", true);
  EXPECT_FALSE(view.Frame(model).empty());
  EXPECT_EQ(view.Frame(model), "");
  // The same text written again changes nothing the terminal shows.
  model.Locate(1, 1);
  model.Print("Some text", true);
  EXPECT_EQ(view.Frame(model), "");
}

INSTANTIATE_TEST_SUITE_P(Terminals, EveryTerminal,
                         ::testing::Values("xterm-256color", "xterm", "tmux-256color", "linux",
                                           "vt220", "rxvt", "ansi"),
                         testing::NameFromText{});

// A view that already shows a cleared screen, so that a test sees the bytes of one change.
struct Settled {
  explicit Settled(const std::string& term) : caps(Caps(term)), view(caps) {
    model.Clear();
    view.Frame(model);
  }
  TerminalCaps caps;
  ConsoleModel model;
  TerminalView view;
};

TEST(TerminalView, OneChangedCellIsOneMoveOneColourOneGlyph) {
  Settled s("xterm-256color");
  s.model.Locate(10, 20);
  s.model.SetColor(14, -1);
  s.model.Print("X", false);
  s.model.Locate(25, 1);
  // Cursor to 10,20; yellow (ANSI 11); the glyph; cursor to where the model's cursor is.
  const std::string frame = s.view.Frame(s.model);
  EXPECT_EQ(frame, "\x1b[10;20H\x1b[93mX\x1b[25;1H");
  EXPECT_LT(frame.size(), 50u);
}

TEST(TerminalView, TheClockSendsOnlyTheDigitsThatChanged) {
  Settled s("xterm-256color");
  s.model.SetColor(15, -1);
  s.model.Locate(4, 18);
  s.model.Print("14:05:09", true);
  s.view.Frame(s.model);
  s.model.Locate(4, 18);
  s.model.Print("14:05:10", true);
  EXPECT_EQ(s.view.Frame(s.model), "\x1b[4;24H10\x1b[5;1H");
}

TEST(TerminalView, TheCursorMovesOnlyWhenItIsNotWhereTheModelHasIt) {
  Settled s("xterm-256color");
  s.model.Locate(3, 5);
  EXPECT_EQ(s.view.Frame(s.model), "\x1b[3;5H");
  EXPECT_EQ(s.view.Frame(s.model), "");
  // Written at the cursor, the text leaves the cursor where the model's is. The blanks of the
  // cleared screen needed no foreground, so the text sets it.
  s.model.Print("ab", false);
  EXPECT_EQ(s.view.Frame(s.model), "\x1b[37mab");
  // A short step right is written over rather than moved over.
  s.model.Locate(3, 9);
  s.model.Print("c", false);
  EXPECT_EQ(s.view.Frame(s.model), "  c");
}

TEST(TerminalView, ColoursInDosOrderBecomeTheirAnsiColours) {
  // DOS 0-15 against the SGR number xterm uses: 30 + n, or 90 + n for the bright ones.
  const int kSgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  for (int dos = 0; dos < 16; ++dos) {
    Settled s("xterm-256color");
    s.model.SetColor(dos, dos & 7);
    s.model.Print("#", false);
    const std::string frame = s.view.Frame(s.model);
    std::string expected = "\x1b[" + std::to_string(kSgr[dos]) + "m";
    if ((dos & 7) != 0) expected += "\x1b[" + std::to_string(40 + kSgr[dos & 7] - 30) + "m";
    // The cursor is already at 1,1, where the model's cursor was.
    EXPECT_EQ(frame, expected + "#") << "colour " << dos;
  }
}

TEST(TerminalView, BrightColoursAreBoldWithEightColours) {
  Settled s("xterm");
  s.model.SetColor(12, -1);
  s.model.Print("a", false);
  s.model.SetColor(4, -1);
  s.model.Print("b", false);
  // Light red is bold red; plain red then needs a reset first, which also resets the background.
  EXPECT_EQ(s.view.Frame(s.model), "\x1b[1m\x1b[31ma\x1b(B\x1b[m\x1b[31m\x1b[40mb");
}

// Without colours the bright colours are bold and the key letters underlined as well: the
// menu's "<A>dd Events" shows its letter apart from the rest.
TEST(TerminalView, MonochromeTerminalsShowBrightAsBoldAndKeyLettersUnderlined) {
  for (const char* term_name : {"vt100", "vt220"}) {
    Settled s(term_name);
    s.model.SetColor(9, 0);
    s.model.Print("<", false);
    s.model.SetColor(14, 0);
    s.model.Print("A", false);
    s.model.SetColor(9, 0);
    s.model.Print(">dd", false);
    s.model.SetColor(4, 0);
    s.model.Print(" x", false);
    VtScreen term = VtScreen::FramesOnly(kScreenRows, kScreenColumns, false);
    term.Feed(s.view.Frame(s.model));
    ASSERT_TRUE(term.Errors().empty()) << term.Errors().front();
    const struct {
      int column;
      bool bold, underline;
    } want[] = {{1, true, false}, {2, true, true}, {3, true, false}, {7, false, false}};
    for (const auto& w : want) {
      EXPECT_EQ(term.At(1, w.column).bold, w.bold) << term_name << " column " << w.column;
      EXPECT_EQ(term.At(1, w.column).underline, w.underline) << term_name << " column " << w.column;
    }
    EXPECT_FALSE(term.At(1, 6).underline) << "an underlined blank";
    // A child may leave any attributes set: the key letter the program writes next is bold and
    // underlined all the same.
    term.Feed("\x1b[m");
    s.view.ForgetCells(s.model);
    s.model.Locate(25, 1);
    s.model.SetColor(14, 0);
    s.model.Print("A", false);
    term.Feed(s.view.Frame(s.model));
    EXPECT_TRUE(term.At(25, 1).bold) << term_name << " after a child";
    EXPECT_TRUE(term.At(25, 1).underline) << term_name << " after a child";
  }
}

// A terminal that scrolls when its bottom-right cell is written gets that cell by an insert.
TEST(TerminalView, TheBottomRightCellOfAnAutomaticMarginTerminal) {
  const TerminalCaps caps = Caps("ansi");
  ASSERT_TRUE(caps.wraps_at_margin && !caps.delays_wrap);
  ConsoleModel model;
  TerminalView view(caps);
  VtScreen term = VtScreen::FramesOnly(kScreenRows, kScreenColumns, true);
  model.Clear();
  term.Feed(view.Frame(model));
  model.Locate(25, 76);
  model.SetColor(14, 1);
  model.Print("ABCD", false);
  model.SetColor(12, 0);
  model.Print("E", false);
  model.Locate(1, 1);
  term.Feed(view.Frame(model));
  EXPECT_TRUE(ShowsModel(term, model, caps));
  EXPECT_EQ(term.At(25, 80).ch, U'E');
  EXPECT_EQ(term.At(25, 79).ch, U'D');
}

TEST(TerminalView, RunsOfBlanksAreErasedWhereTheTerminalCan) {
  Settled s("xterm-256color");
  s.model.SetColor(7, 1);
  s.model.Locate(2, 1);
  s.model.Print(std::string(80, ' '), false);
  s.model.Locate(1, 1);
  EXPECT_EQ(s.view.Frame(s.model), "\x1b[2;1H\x1b[44m\x1b[80X\x1b[1;1H");
  // Without an erase that keeps the background, the blanks are written.
  Settled t("tmux-256color");
  t.model.SetColor(7, 1);
  t.model.Locate(2, 1);
  t.model.Print(std::string(10, ' '), false);
  EXPECT_EQ(t.view.Frame(t.model), "\x1b[2;1H\x1b[44m" + std::string(10, ' '));
}

TEST(TerminalView, GlyphsOfCodePage437AndNoRawControlBytes) {
  Settled s("xterm-256color");
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  s.model.Locate(1, 1);
  s.model.Print(all, false);
  const std::string frame = s.view.Frame(s.model);
  VtScreen term = VtScreen::FramesOnly(kScreenRows, kScreenColumns, false);
  term.Feed("\x1b[H\x1b[2J" + frame);
  // The screen reports any control byte outside an escape sequence.
  EXPECT_TRUE(term.Errors().empty()) << term.Errors().front();
  EXPECT_EQ(term.At(1, 1).ch, U' ');        // NUL
  EXPECT_EQ(term.At(1, 2).ch, U'\u263A');   // 1
  EXPECT_EQ(term.At(1, 11).ch, U'\u25D9');  // 10
  EXPECT_EQ(term.At(1, 28).ch, U'\u2190');  // 27
  EXPECT_EQ(term.At(2, 48).ch, U'\u2302');  // 127
  EXPECT_EQ(term.At(3, 37).ch, U'\u2500');  // 196
}

TEST(TerminalView, AFullRepaintOfTheSetupMenuIsSmall) {
  for (const char* term_name : {"xterm-256color", "tmux-256color", "linux"}) {
    const TerminalCaps caps = Caps(term_name);
    Console().Reset();
    TerminalView view(caps);
    view.Forget(Console());
    DrawScreen(MenuLayout);
    const std::string frame = view.Frame(Console());
    VtScreen term = VtScreen::FramesOnly(kScreenRows, kScreenColumns, false);
    term.Feed(frame);
    EXPECT_TRUE(ShowsModel(term, Console(), caps)) << term_name;
    EXPECT_LE(frame.size(), 3300u) << term_name;
    RecordProperty(std::string("menu_repaint_bytes_") + term_name, static_cast<int>(frame.size()));
  }
  Console().Reset();
}

// In a Latin-1 locale the letters go out in Latin-1 and the frames in the terminal's
// line-drawing set, left again before anything else is written.
TEST(TerminalView, ALatin1TerminalGetsLatin1LettersAndItsOwnLineDrawing) {
  for (const char* term_name : {"xterm-256color", "vt100", "linux", "screen"}) {
    const TerminalCaps caps = Caps(term_name);
    ConsoleModel model;
    TerminalView view(caps, MakeGlyphSet("ISO-8859-1", caps.line_drawing));
    view.Forget(model);
    Console().Reset();
    DrawScreen(MenuLayout);
    model = Console();
    Console().Reset();
    model.Locate(20, 3);
    model.Print("Caf\x82 \x9c", false);  // é and £, both in Latin-1
    const std::string frame = view.Frame(model);
    EXPECT_NE(frame.find("Caf\xe9 \xa3"), std::string::npos) << term_name;
    EXPECT_EQ(frame.find("\xe2"), std::string::npos) << term_name;  // no UTF-8
    VtScreen term =
        VtScreen::FramesOnly(kScreenRows, kScreenColumns, false, false, caps.line_drawing);
    if (caps.Get(Capability::kEnterAcs) == "\x0e") {
      // Shift-out and shift-in, read as the VT100's ESC ( 0 and ESC ( B.
      std::string translated;
      for (char c : frame) {
        translated += c == '\x0e'   ? std::string("\x1b(0")
                      : c == '\x0f' ? std::string("\x1b(B")
                                    : std::string(1, c);
      }
      term.Feed(translated);
    } else {
      term.Feed(frame);
    }
    EXPECT_TRUE(ShowsModel(term, model, caps)) << term_name;
  }
}

TEST(TerminalView, WhatAnotherProgramLeftStaysUntilTheModelChanges) {
  Settled s("xterm-256color");
  s.view.Forget(s.model);
  EXPECT_EQ(s.view.Frame(s.model), "");
  s.model.Locate(5, 5);
  EXPECT_EQ(s.view.Frame(s.model), "");  // a cursor move alone writes nothing there
  s.model.Print("x", false);
  const std::string frame = s.view.Frame(s.model);
  // Everything is repainted: reset, clear, then the screen.
  EXPECT_EQ(frame.rfind("\x1b(B\x1b[m\x1b[H\x1b[2J", 0), 0u) << frame;
  VtScreen term = VtScreen::FramesOnly(kScreenRows, kScreenColumns, false);
  term.Feed(frame);
  EXPECT_TRUE(ShowsModel(term, s.model, s.caps));
}

TEST(TerminalView, AChildsOutputStaysUntilTheProgramClearsTheScreen) {
  Settled s("xterm-256color");
  s.model.Locate(2, 1);
  s.model.Print("hidden by the child", false);
  s.view.Frame(s.model);
  s.view.ForgetCells(s.model);
  EXPECT_EQ(s.view.Frame(s.model), "");
  // A prompt under the child's output: only its cells go out, even where the model still holds
  // what the terminal showed before the child (the terminal may show something else there now).
  s.model.Locate(25, 1);
  s.model.Print("Press", false);
  const std::string prompt = s.view.Frame(s.model);
  EXPECT_EQ(prompt.find("\x1b[2J"), std::string::npos) << prompt;
  EXPECT_NE(prompt.find("Press"), std::string::npos) << prompt;
  EXPECT_EQ(prompt.find("hidden"), std::string::npos) << prompt;
  s.model.Locate(2, 1);
  s.model.Print("hidden", false);
  EXPECT_NE(s.view.Frame(s.model).find("hidden"), std::string::npos);
  // Clearing the screen repaints it whole.
  s.model.Clear();
  s.model.Print("menu", false);
  const std::string repaint = s.view.Frame(s.model);
  EXPECT_NE(repaint.find("\x1b[2J"), std::string::npos) << repaint;
  VtScreen term = VtScreen::FramesOnly(kScreenRows, kScreenColumns, false);
  term.Feed(repaint);
  EXPECT_TRUE(ShowsModel(term, s.model, s.caps));
}

// The text of a terminal's row, from column 1 on, trailing blanks dropped.
std::string TerminalRow(const VtScreen& term, int row, int columns) {
  const std::string text = term.Text(row, 1, columns);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(TerminalView, ASmallWindowShowsAMessageAndTheScreenComesBackWhenItGrows) {
  Settled s("xterm-256color");
  s.model.Print("hello", true);
  s.view.Resize(18, 80);
  const std::string message = s.view.Frame(s.model);
  VtScreen small = VtScreen::FramesOnly(18, 80, false);
  small.Feed(message);
  EXPECT_EQ(TerminalRow(small, 1, 80), "Cuebatch needs a window of at least 80 x 19.");
  EXPECT_EQ(TerminalRow(small, 2, 80), "This one is 80 x 18.");
  EXPECT_EQ(TerminalRow(small, 3, 80), "Keys typed meanwhile are thrown away.");
  EXPECT_EQ(s.view.Frame(s.model), "");  // shown once, not on every poll
  // Leaving puts the cursor below the message.
  small.Feed(s.view.Leave());
  EXPECT_EQ(small.CursorRow(), 4);
  EXPECT_EQ(small.CursorColumn(), 1);
  s.view.Resize(20, 79);
  VtScreen narrow = VtScreen::FramesOnly(20, 79, false);
  narrow.Feed(s.view.Frame(s.model));
  EXPECT_EQ(TerminalRow(narrow, 2, 79), "This one is 79 x 20.");
  s.view.Resize(30, 100);
  VtScreen large = VtScreen::FramesOnly(30, 100, false);
  large.Feed(s.view.Frame(s.model));
  EXPECT_TRUE(large.Errors().empty());
  EXPECT_EQ(large.At(1, 1).ch, U'h');
  EXPECT_EQ(large.At(1, 5).ch, U'o');
}

// A window of 24 rows shows rows 1 to 24 of the model, or rows 2 to 25 while row 25 holds
// anything or the cursor is there.
TEST(TerminalView, AWindowOf24RowsShowsTheRowsThatMatter) {
  struct Case {
    const char* what;
    int text_row;  // a text is written there (0: none)
    int background;
    int cursor_row;
    int top;  // the model row shown on the terminal's first row, less one
  };
  const Case cases[] = {
      {"a menu, the cursor in it", 14, 0, 14, 0},
      {"the cursor on row 24", 3, 0, 24, 0},
      {"a prompt on row 25, the cursor after it", 25, 0, 25, 1},
      {"only the cursor on row 25", 0, 0, 25, 1},
      {"a blank coloured bar on row 25", 25, 1, 10, 1},
      {"something on row 25, the cursor on row 1", 25, 0, 1, 0},
  };
  for (const Case& c : cases) {
    for (const char* term_name : {"xterm-256color", "vt100", "ansi"}) {
      const TerminalCaps caps = Caps(term_name);
      ConsoleModel model;
      TerminalView view(caps);
      view.Resize(24, 80);
      VtScreen term = VtScreen::FramesOnly(24, 80, false);
      model.Clear();
      for (int row = 1; row <= kScreenRows; ++row) {
        model.Locate(row, 1);
        model.SetColor(row % 15 + 1, 0);
        model.Print("row " + std::to_string(row), false);
      }
      model.Locate(1, 1);
      term.Feed(view.Frame(model));
      ASSERT_TRUE(ShowsModel(term, model, caps, 24, 0)) << c.what;
      // The screen is cleared and drawn again: the bottom row blank unless the case writes it.
      model.Clear();
      model.Locate(2, 3);
      model.Print("top line", false);
      if (c.text_row != 0) {
        model.Locate(c.text_row, 1);
        model.SetColor(15, c.background);
        model.Print(c.background != 0 ? "   " : "Press any key to return", false);
      }
      model.Locate(c.cursor_row, 5);
      term.Feed(view.Frame(model));
      EXPECT_TRUE(ShowsModel(term, model, caps, 24, c.top)) << c.what << ", " << term_name;
      // And back: a screen that leaves row 25 alone shows from row 1 again.
      model.SetColor(7, 0);
      model.Clear();
      model.Print("menu", true);
      term.Feed(view.Frame(model));
      EXPECT_TRUE(ShowsModel(term, model, caps, 24, 0)) << c.what << ", " << term_name;
    }
  }
}

// A window of fewer rows shows a band of the screen's rows: from row 1 down, unless the lowest row
// that holds anything, or the cursor, lies below it; the cursor is always in sight.
TEST(TerminalView, AWindowOfFewerRowsShowsTheBandThatHoldsWhatTheScreenWaitsWith) {
  struct Case {
    const char* what;
    int rows;
    std::vector<int> text_rows;
    int cursor_row;
    int top;  // the model row shown on the terminal's first row, less one
  };
  const Case cases[] = {
      {"the menu in tmux's 23 rows", 23, {1, 14}, 13, 0},
      {"the entry form in 19 rows", 19, {2, 19}, 7, 0},
      {"the Edit screen in 19 rows", 19, {2, 20}, 9, 1},
      {"a notice on row 22 in 19 rows", 19, {2, 20, 22}, 7, 3},
      {"a prompt on row 25 in 23 rows", 23, {25}, 25, 2},
      {"a wait on row 25, the cursor on a field", 19, {2, 20, 25}, 9, 6},
      {"row 25 used, the cursor high up", 19, {2, 25}, 3, 2},
      {"the cursor below everything", 21, {2}, 24, 3},
  };
  for (const Case& c : cases) {
    for (const char* term_name : {"xterm-256color", "vt100", "ansi"}) {
      const TerminalCaps caps = Caps(term_name);
      ConsoleModel model;
      TerminalView view(caps);
      view.Resize(c.rows, 80);
      VtScreen term = VtScreen::FramesOnly(c.rows, 80, false);
      model.Clear();
      for (int row : c.text_rows) {
        model.Locate(row, 3);
        model.SetColor(row % 15 + 1, 0);
        model.Print("row " + std::to_string(row), false);
      }
      model.Locate(c.cursor_row, 5);
      term.Feed(view.Frame(model));
      EXPECT_TRUE(ShowsModel(term, model, caps, c.rows, c.top)) << c.what << ", " << term_name;
    }
  }
}

// What a child program writes comes on rows in the terminal's own colours: the program's picture
// stays, the rows below its last are erased in the terminal's colours (all of it after a clear).
TEST(TerminalView, AChildGetsTheRowsBelowThePictureInTheTerminalsOwnColours) {
  for (const char* term_name : {"xterm-256color", "xterm", "linux", "tmux-256color", "ansi"}) {
    SCOPED_TRACE(term_name);
    const TerminalCaps caps = Caps(term_name);
    ConsoleModel model;
    TerminalView view(caps);
    VtScreen term = VtScreen::FramesOnly(kScreenRows, kScreenColumns,
                                         caps.wraps_at_margin && !caps.delays_wrap);
    model.Clear();
    model.Locate(2, 3);
    model.Print("Event #", false);
    model.Locate(17, 3);
    model.Print("< > Decrease", false);
    model.Locate(19, 27);
    term.Feed(view.Frame(model));
    ASSERT_EQ(term.At(20, 40).bg, 0);  // the screen is black
    term.Feed(view.HandOver(model));
    EXPECT_TRUE(term.Errors().empty()) << term.Errors().front();
    for (int row = 1; row <= 17; ++row) EXPECT_EQ(term.At(row, 40).bg, 0) << "row " << row;
    EXPECT_EQ(term.Text(17, 3, 12), "< > Decrease");
    for (int row = 18; row <= kScreenRows; ++row) {
      EXPECT_EQ(term.At(row, 1).bg, testing::kTerminalColour) << "row " << row;
      EXPECT_EQ(term.At(row, 80).bg, testing::kTerminalColour) << "row " << row;
    }
    EXPECT_EQ(term.Pen().bg, testing::kTerminalColour);
    EXPECT_EQ(term.Pen().fg, testing::kTerminalColour);
    EXPECT_EQ(term.CursorRow(), 19);
    EXPECT_EQ(term.CursorColumn(), 27);

    // The child wrote; a second child finds its output and leaves it alone.
    view.ForgetCells(model);
    EXPECT_EQ(view.HandOver(model).find(caps.Get(Capability::kClearToEnd)), std::string::npos);

    // A cleared screen (an event about to run) goes to the child whole, in a few bytes.
    model.Clear();
    const std::string cleared = view.HandOver(model);
    term.Feed(cleared);
    EXPECT_LT(cleared.size(), 40u) << ::testing::PrintToString(cleared);
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; column += 79) {
        EXPECT_EQ(term.At(row, column).bg, testing::kTerminalColour)
            << "row " << row << " column " << column;
      }
    }
    EXPECT_EQ(term.CursorRow(), 1);
  }
}

// A child that wrote nothing (its cursor stayed where it was handed over) leaves the view's
// belief as it was: the rows erased for it are painted black again, nothing else is sent.
// A view that shows the model's cleared screen on term, so that a test sees the whole picture.
struct Shown {
  explicit Shown(const std::string& term_name)
      : caps(Caps(term_name)),
        view(caps),
        term(VtScreen::FramesOnly(kScreenRows, kScreenColumns,
                                  caps.wraps_at_margin && !caps.delays_wrap)) {
    model.Clear();
    term.Feed(view.Frame(model));
  }
  TerminalCaps caps;
  ConsoleModel model;
  TerminalView view;
  VtScreen term;
};

TEST(TerminalView, AChildThatWroteNothingLeavesTheScreenAsItWas) {
  Shown s("xterm-256color");
  VtScreen& term = s.term;
  s.model.Locate(2, 3);
  s.model.Print("Event #", false);
  s.model.Locate(19, 27);
  term.Feed(s.view.Frame(s.model));
  term.Feed(s.view.HandOver(s.model));
  const auto handed = s.view.TerminalCursor();
  ASSERT_TRUE(handed.has_value());
  EXPECT_EQ(*handed, (std::pair{19, 27}));
  s.view.ForgetCells(s.model);
  EXPECT_EQ(s.view.FollowCursor(19, 27), (std::pair{19, 27}));
  s.view.ChildWroteNothing(s.model);
  const std::string again = s.view.Frame(s.model);
  term.Feed(again);
  EXPECT_EQ(again.find("Event"), std::string::npos) << ::testing::PrintToString(again);
  EXPECT_TRUE(ShowsModel(term, s.model, s.caps));
  EXPECT_EQ(term.At(20, 40).bg, 0);
}

// In a window taller than the screen, a child that wrote below row 25 moves the rows down: they
// end on the row the child left the cursor on, until the program clears the screen.
TEST(TerminalView, InATallWindowTheRowsEndOnTheChildsCursorRow) {
  Settled s("xterm-256color");
  s.view.Resize(40, 80);
  VtScreen term(40, 80, true, "", false);
  s.model.Clear();
  term.Feed(s.view.HandOver(s.model));
  std::string lines;
  for (int i = 1; i <= 30; ++i) lines += "line " + std::to_string(i) + "\r\n";
  term.Feed(lines);
  s.view.ForgetCells(s.model);
  EXPECT_EQ(s.view.FollowCursor(31, 1), (std::pair{25, 1}));
  s.model.Locate(25, 1);
  s.model.SetColor(15, 0);
  s.model.Print("Press any key to return", false);
  term.Feed(s.view.Frame(s.model));
  EXPECT_EQ(term.Text(31, 1, 23), "Press any key to return");
  EXPECT_EQ(term.Text(30, 1, 7), "line 30");
  EXPECT_EQ(term.Text(25, 1, 7), "line 25");
  EXPECT_EQ(term.CursorRow(), 31);
  // Leaving goes below the prompt.
  VtScreen left = term;
  left.Feed(s.view.Leave());
  EXPECT_EQ(left.CursorRow(), 32);
  // A child that wrote a little leaves the rows where they are.
  EXPECT_EQ(s.view.FollowCursor(12, 7), (std::pair{12, 7}));
  // A clear repaints the screen at the window's top.
  s.model.Clear();
  s.model.Print("menu", false);
  term.Feed(s.view.Frame(s.model));
  EXPECT_EQ(term.Text(1, 1, 4), "menu");
  EXPECT_EQ(term.Text(31, 1, 5), "     ");
}

// In a window of fewer rows, where the child left the cursor is a row of the band shown.
TEST(TerminalView, InAShortWindowTheChildsCursorIsARowOfTheBand) {
  Settled s("xterm-256color");
  s.view.Resize(23, 80);
  s.model.Locate(25, 1);
  s.model.Print("x", false);
  s.view.Frame(s.model);  // rows 3 to 25 shown
  s.view.ForgetCells(s.model);
  EXPECT_EQ(s.view.FollowCursor(23, 4), (std::pair{25, 4}));
  EXPECT_EQ(s.view.FollowCursor(10, 4), (std::pair{12, 4}));
  EXPECT_EQ(s.view.FollowCursor(10, 99), (std::pair{12, 80}));
}

// After the end, what the shell writes below the picture is in the terminal's own colours: the
// black rows the program painted there are erased, unless another program's output stands there.
TEST(TerminalView, LeavingErasesTheBlackBelowThePicture) {
  for (const char* term_name : {"xterm-256color", "linux", "ansi"}) {
    SCOPED_TRACE(term_name);
    Shown s(term_name);
    VtScreen& term = s.term;
    s.model.SetColor(15, 0);
    s.model.Clear();
    s.model.Locate(3, 2);
    s.model.Print("Cuebatch Version 2.10", true);
    term.Feed(s.view.Frame(s.model));
    ASSERT_EQ(term.At(10, 1).bg, 0);
    term.Feed(s.view.Leave());
    EXPECT_EQ(term.CursorRow(), 4);
    EXPECT_EQ(term.At(3, 30).bg, 0);  // the picture stays
    for (int row = 4; row <= kScreenRows; ++row) {
      EXPECT_EQ(term.At(row, 1).bg, testing::kTerminalColour) << "row " << row;
      EXPECT_EQ(term.At(row, 80).bg, testing::kTerminalColour) << "row " << row;
    }
  }
  // A child's output below the picture stays.
  Settled s("xterm-256color");
  s.model.Locate(3, 2);
  s.model.Print("top", false);
  s.view.Frame(s.model);
  s.view.ForgetCells(s.model);
  s.model.Locate(3, 2);
  s.model.Print("TOP", false);
  s.view.Frame(s.model);
  EXPECT_EQ(s.view.Leave().find("\x1b[J"), std::string::npos);
}

// On a terminal with a light background of its own the cursor shows on the black: light grey
// while the program has the terminal, where it can be given a colour and given its own back;
// elsewhere a blank carries its foreground, so that a cursor drawn in its cell's colours shows
// (one whose foreground is its background gets light grey).
TEST(TerminalView, OnALightTerminalTheCursorShowsOnTheBlack) {
  struct Case {
    const char* term;
    bool colours_the_cursor;
  };
  for (const Case& c : {Case{"xterm-256color", true}, Case{"xterm", true},
                        Case{"screen-256color", false}, Case{"st-256color", false}}) {
    SCOPED_TRACE(c.term);
    const TerminalCaps caps = Caps(c.term);
    ConsoleModel model;
    TerminalView view(caps);
    VtScreen term = VtScreen::FramesOnly(kScreenRows, kScreenColumns, false);
    model.SetColor(9, 0);
    model.Clear();
    model.Locate(5, 31);
    model.Print("<A>dd Events", false);
    model.SetColor(8, 0);
    model.Locate(20, 1);
    model.Print("     ", false);
    model.SetColor(0, 0);
    model.Locate(21, 1);
    model.Print("     ", false);
    model.Locate(13, 52);
    term.Feed(view.Frame(model));
    view.SetLightBackground(model, true);
    std::string frame = view.Frame(model);
    const std::string& light_cursor = caps.Get(Capability::kLightCursor);
    const std::string& own_cursor = caps.Get(Capability::kCursorColorReset);
    if (c.colours_the_cursor) {
      EXPECT_EQ(light_cursor, "\x1b]12;rgb:aaaa/aaaa/aaaa\x07");
      EXPECT_EQ(own_cursor, "\x1b]112\x07");
      // The light cursor, and no cell written again.
      EXPECT_EQ(frame, light_cursor);
      // Handed over, the terminal has its own cursor colour again; taken again, the light one.
      EXPECT_NE(view.Leave().find(own_cursor), std::string::npos);
      EXPECT_NE(view.Release().find(own_cursor), std::string::npos);
      EXPECT_NE(view.Take().find(light_cursor), std::string::npos);
      view.SetLightBackground(model, false);
      EXPECT_EQ(view.Frame(model), own_cursor);
      continue;
    }
    EXPECT_EQ(light_cursor, "");
    term.Feed(frame);
    EXPECT_TRUE(ShowsModel(term, model, caps));
    const int few = caps.colors < 16 ? 7 : 15;
    EXPECT_EQ(term.At(13, 52).fg, AnsiColor(9 & few));
    EXPECT_EQ(term.At(5, 30).fg, AnsiColor(9 & few));
    // Dark grey is black with eight colours: light grey then.
    EXPECT_EQ(term.At(20, 3).fg, caps.colors < 16 ? AnsiColor(7) : AnsiColor(8));
    EXPECT_EQ(term.At(21, 3).fg, AnsiColor(7));
    EXPECT_EQ(view.Frame(model), "");
    // Back to dark: nothing needs writing.
    view.SetLightBackground(model, false);
    EXPECT_EQ(view.Frame(model), "");
  }
}

// Stepping aside for the shell while stopped: it gets the alternate screen, and the normal screen
// comes back as it was, another program's output and all.
TEST(TerminalView, SteppingAsideKeepsTheNormalScreenAsItWas) {
  Settled s("xterm-256color");
  ASSERT_TRUE(s.view.CanStepAside());
  EXPECT_FALSE(TerminalView(Caps("linux")).CanStepAside());
  VtScreen term(kScreenRows, kScreenColumns, true, "", false);
  term.Feed(s.view.HandOver(s.model));
  term.Feed("hello from the event\r\n");
  s.view.ForgetCells(s.model);
  s.model.Locate(25, 1);
  s.model.Print("Press any key to return", false);
  term.Feed(s.view.Frame(s.model));
  const std::string before = term.Dump();
  term.Feed(s.view.StepAside());
  EXPECT_TRUE(term.OnAlternateScreen());
  EXPECT_EQ(term.Pen().bg, testing::kTerminalColour);
  term.Feed("\r\n[1]+  Stopped   cuebatch -T\r\n$ fg\r\ncuebatch -T\r\n");
  term.Feed(s.view.StepBack());
  EXPECT_FALSE(term.OnAlternateScreen());
  EXPECT_EQ(term.Dump(), before);
  EXPECT_EQ(s.view.Frame(s.model), "");
}

// Leaving puts the cursor at the start of the line below the last row that shows anything.
TEST(TerminalView, LeavingPutsTheCursorBelowThePicture) {
  struct Case {
    const char* what;
    int window_rows;
    int last_row;  // the lowest row written (0: none)
    int cursor_row;
    int want_row;  // where the cursor goes (0: where the terminal had it)
  };
  const Case cases[] = {
      {"the help screen", 25, 13, 14, 14},
      {"the menu, the cursor above its last rows", 25, 16, 13, 17},
      {"the bottom row used", 25, 25, 3, 25},  // one line scrolled
      {"a larger window", 40, 25, 25, 26},
      {"a 24-row window showing rows 2 to 25", 24, 25, 25, 24},
      {"a cleared screen", 25, 0, 1, 1},
  };
  for (const Case& c : cases) {
    Settled s("xterm-256color");
    s.view.Resize(c.window_rows, 80);
    s.view.Frame(s.model);
    VtScreen term = VtScreen::FramesOnly(c.window_rows, 80, false);
    s.model.Locate(2, 1);
    if (c.last_row != 0) {
      s.model.Print("first", false);
      s.model.Locate(c.last_row, 70);
      s.model.Print("last", false);
    }
    s.model.Locate(c.cursor_row, 40);
    term.Feed(s.view.Frame(s.model));
    term.Feed(s.view.Leave());
    EXPECT_EQ(term.CursorRow(), c.want_row) << c.what;
    EXPECT_EQ(term.CursorColumn(), 1) << c.what;
    // The picture stays, its last row just above the cursor (scrolled up by a row when the
    // bottom row was used).
    if (c.last_row != 0) {
      EXPECT_EQ(term.At(c.want_row - 1, 70).ch, U'l') << c.what;
    }
  }
  // After a child program nothing of what the terminal shows is known: the cursor stays.
  Settled s("xterm-256color");
  s.view.ForgetCells(s.model);
  EXPECT_EQ(s.view.Leave(), "\x1b(B\x1b[m\x1b[?1l\x1b>\x1b[?12l\x1b[?25h");
}

TEST(TerminalView, ReleaseResetsColoursAndShowsTheCursor) {
  Settled s("xterm-256color");
  EXPECT_EQ(s.view.Release(), "\x1b(B\x1b[m\x1b[?1l\x1b>\x1b[?12l\x1b[?25h");
}

TEST(TerminalColors, ComeFromTheColoursVariable) {
  struct Case {
    const char* value;
    bool light;
    int foreground;
  };
  const Case cases[] = {
      {"0;default;15", true, 0},  // rxvt's own defaults: black on white
      {"15;default;0", false, 15},
      {"0;15", true, 0},
      {"15;0", false, 15},
      {"0;7", true, 0},
      {"7;8", false, 7},
      {"0;default", true, 0},
      {"15;default", false, 15},
      {"default;default", false, -1},
      {"", false, -1},
      {"12", false, -1},
      {"x;15", true, -1},
  };
  for (const Case& c : cases) {
    const TerminalColors colors = ParseColorsVariable(c.value);
    EXPECT_EQ(colors.light, c.light) << c.value;
    EXPECT_EQ(colors.foreground, c.foreground) << c.value;
  }
  // rxvt gets its cursor's colour given back as that of its text; no other terminal does so.
  TerminalCaps rxvt = Caps("rxvt-unicode-256color");
  AddRxvtCursorColors(rxvt, "rxvt-unicode-256color", 0);
  EXPECT_EQ(rxvt.Get(Capability::kLightCursor), "\x1b]12;rgb:aaaa/aaaa/aaaa\x07");
  EXPECT_EQ(rxvt.Get(Capability::kCursorColorReset), "\x1b]12;0\x07");
  TerminalCaps st = Caps("st-256color");
  AddRxvtCursorColors(st, "st-256color", 0);
  EXPECT_EQ(st.Get(Capability::kLightCursor), "");
  TerminalCaps unknown = Caps("rxvt-unicode-256color");
  AddRxvtCursorColors(unknown, "rxvt-unicode-256color", -1);
  EXPECT_EQ(unknown.Get(Capability::kLightCursor), "");
}

TEST(TerminalCaps, PaddingIsDroppedAndParametersFilledIn) {
  const TerminalCaps vt100 = Caps("vt100");
  EXPECT_EQ(vt100.Get(Capability::kClearScreen), "\x1b[H\x1b[J");
  EXPECT_EQ(vt100.Format(Capability::kCursorAddress, 4, 9), "\x1b[5;10H");
  EXPECT_FALSE(vt100.HasColors());
  EXPECT_FALSE(LoadTerminalCaps("no-such-terminal-type").has_value());
  EXPECT_FALSE(Caps("dumb").CanDrawScreen());
}

}  // namespace
}  // namespace cuebatch
