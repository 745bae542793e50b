// The console model shown in a real console: only cells that changed are written, in the
// program's own code page 437 glyphs and the DOS colour byte, and the cursor follows the model.
#include "host/windows/console_screen.h"

#include <gtest/gtest.h>

#include "e2e/windows/console_driver.h"
#include "platform/console/console.h"
#include "support/scratch.h"

namespace cuebatch::testing {
namespace {

// Writes one cell behind the view's back, as another program would.
void Scribble(HANDLE output, int row, int column, wchar_t character) {
  CHAR_INFO cell{};
  cell.Char.UnicodeChar = character;
  cell.Attributes = 0x4F;
  SMALL_RECT region{static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1),
                    static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)};
  WriteConsoleOutputW(output, &cell, COORD{1, 1}, COORD{0, 0}, &region);
}

CONSOLE_SCREEN_BUFFER_INFO BufferInfo(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(output, &info);
  return info;
}

TEST(ConsoleScreenTest, OnlyChangedCellsAreWrittenInGlyphsAndColours) {
  const std::filesystem::path dir = MakeScratchDirectory("cuebatch-screen");
  ConsoleProgram console("", {}, dir, {80, 25});
  ASSERT_TRUE(console.Attached());
  ConsoleModel model;
  ConsoleScreen screen(console.Output(), 0x07);
  screen.Forget(model);
  // What was there before stays until the model has something to show.
  Scribble(console.Output(), 1, 1, L'S');
  screen.Present(model);
  EXPECT_EQ(console.CellAt(1, 1).ch, 'S');

  model.Clear();
  model.Locate(3, 10);
  model.SetColor(14, 1);
  model.Print(std::string("\x10\xc4\xdb\x01 A", 6), false);
  screen.Present(model);
  EXPECT_EQ(console.Row(1), std::string(80, ' '));  // the first frame is whole
  const std::string expected("\x10\xc4\xdb\x01 A", 6);
  EXPECT_EQ(console.Row(3).substr(9, 6), expected);
  for (int column = 10; column <= 15; ++column) {
    EXPECT_EQ(console.CellAt(3, column).attribute, 0x1E) << column;
  }
  EXPECT_EQ(console.CellAt(3, 9).attribute, 0x07);
  COORD cursor = BufferInfo(console.Output()).dwCursorPosition;
  EXPECT_EQ(cursor.X, 15);
  EXPECT_EQ(cursor.Y, 2);

  // A cell written behind the view's back stays while the model leaves it alone ...
  Scribble(console.Output(), 5, 5, L'X');
  Scribble(console.Output(), 3, 20, L'Y');
  model.Locate(3, 12);
  model.SetColor(12, 0);
  model.Print("Z", false);
  screen.Present(model);
  EXPECT_EQ(console.CellAt(3, 12).ch, 'Z');
  EXPECT_EQ(console.CellAt(3, 12).attribute, 0x0C);
  EXPECT_EQ(console.CellAt(5, 5).ch, 'X');
  EXPECT_EQ(console.CellAt(3, 20).ch, 'Y');
  cursor = BufferInfo(console.Output()).dwCursorPosition;
  EXPECT_EQ(cursor.X, 12);
  // ... and a cell the model writes with what it already shows is not written again.
  model.Locate(3, 20);
  model.SetColor(7, 0);
  model.Print(" ", false);
  screen.Present(model);
  EXPECT_EQ(console.CellAt(3, 20).ch, 'Y');

  // After a child: its output stays, only what the program writes is sent, and a clear brings
  // the whole screen back.
  screen.ForgetCells(model);
  model.Locate(10, 1);
  model.Print("after", false);
  screen.Present(model);
  EXPECT_EQ(console.Row(10).substr(0, 5), "after");
  EXPECT_EQ(console.CellAt(5, 5).ch, 'X');
  model.Clear();
  screen.Present(model);
  EXPECT_EQ(console.CellAt(5, 5).ch, ' ');
  EXPECT_EQ(console.CellAt(3, 20).ch, ' ');
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace
}  // namespace cuebatch::testing
