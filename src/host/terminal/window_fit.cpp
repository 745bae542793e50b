#include "host/terminal/window_fit.h"

#include <algorithm>

namespace cuebatch {
namespace {

bool IsBlank(std::uint8_t ch) {
  return ch == ' ' || ch == 0;
}

}  // namespace

int RowsAboveWindow(const ConsoleModel& model, int rows) {
  if (rows >= kScreenRows) return 0;
  const int cursor = model.CursorRow();
  // The rows end on the lowest that holds anything, or on the cursor's, whichever is lower.
  int lowest = cursor;
  for (int row = kScreenRows; row > cursor && lowest == cursor; --row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = model.At(row, column);
      if (!IsBlank(cell.ch) || cell.bg != 0) {
        lowest = row;
        break;
      }
    }
  }
  const int above = std::max(0, lowest - rows);
  // The cursor stays in sight, whatever goes out of it below.
  return cursor <= above ? cursor - 1 : above;
}

std::array<std::string, kTooSmallLines> WindowTooSmallMessage(int columns, int rows) {
  std::array<std::string, kTooSmallLines> lines = {
      "Cuebatch needs a window of at least " + std::to_string(kScreenColumns) + " x " +
          std::to_string(kMinimumRows) + ".",
      "This one is " + std::to_string(columns) + " x " + std::to_string(rows) + ".",
      "Keys typed meanwhile are thrown away.",
  };
  // The last column is left alone: a terminal may scroll when it is written.
  for (std::string& line : lines) {
    line = line.substr(0, static_cast<std::size_t>(columns > 1 ? columns - 1 : 0));
  }
  return lines;
}

}  // namespace cuebatch
