// What a window of another size than the screen's 80 x 25 shows of it, on any host that shows
// the screen in a window of cells (a terminal, a Windows console).
//
// A window of 80 x 24 shows 24 of the 25 rows: rows 1 to 24, or rows 2 to 25 while row 25 holds
// anything or the cursor is there (unless the cursor is on row 1), so that what a screen waits
// with on its bottom row (a prompt, a typed line that ran on, a child's output) is in sight. A
// larger window shows the 25 rows at its top. Below 80 x 24 the window shows a message instead,
// and keys typed meanwhile are thrown away, as it says.
#pragma once

#include <array>
#include <string>

#include "platform/console.h"

namespace cuebatch {

// True when a window of columns x rows cannot show the screen.
constexpr bool WindowTooSmall(int columns, int rows) {
  return rows < kScreenRows - 1 || columns < kScreenColumns;
}

// How many rows of the screen are above a window of this many rows: 0, or 1 in a 24-row window
// while the bottom row matters.
int RowsAboveWindow(const ConsoleModel& model, int rows);

// The lines a window too small for the screen shows, each cut to fit in one of its rows.
inline constexpr int kTooSmallLines = 3;
std::array<std::string, kTooSmallLines> WindowTooSmallMessage(int columns, int rows);

}  // namespace cuebatch
