// What a window of another size than the screen's 80 x 25 shows of it, on any host that shows
// the screen in a window of cells (a terminal, a Windows console).
//
// A window of fewer rows (24 in most terminals, 23 in tmux with its status line, down to
// kMinimumRows) shows as many consecutive rows of the 25 as it has: from row 1 down, unless the
// lowest row that holds anything (or the cursor) lies below, when they end there, so that what a
// screen waits with low down (a prompt, a typed line that ran on, a notice, a child's output) is
// in sight; the cursor is always among them. A larger window shows the 25 rows at its top. Below
// kMinimumRows rows or 80 columns the window shows a message instead, and keys typed meanwhile
// are thrown away, as it says.
#pragma once

#include <array>
#include <string>

#include "platform/console/console.h"

namespace cuebatch {

// The fewest rows a window may have: every screen fits in 19 rows whole (the tallest, the Edit
// and Print screens, use rows 2 to 20); with a line low down as well (a notice on rows 22 and
// 23, a wait on row 25) it loses its top rows, never the field being typed, its keys or that line.
inline constexpr int kMinimumRows = 19;

// True when a window of columns x rows cannot show the screen.
constexpr bool WindowTooSmall(int columns, int rows) {
  return rows < kMinimumRows || columns < kScreenColumns;
}

// How many rows of the screen are above a window of this many rows (0 in one of 25 or more).
int RowsAboveWindow(const ConsoleModel& model, int rows);

// The lines a window too small for the screen shows, each cut to fit in one of its rows.
inline constexpr int kTooSmallLines = 3;
std::array<std::string, kTooSmallLines> WindowTooSmallMessage(int columns, int rows);

}  // namespace cuebatch
