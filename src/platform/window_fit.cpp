#include "platform/window_fit.h"

namespace cuebatch {
namespace {

bool IsBlank(std::uint8_t ch) {
  return ch == ' ' || ch == 0;
}

}  // namespace

int RowsAboveWindow(const ConsoleModel& model, int rows) {
  if (rows >= kScreenRows) return 0;
  const int cursor = model.CursorRow();
  if (cursor == kScreenRows) return 1;
  if (cursor == 1) return 0;
  for (int column = 1; column <= kScreenColumns; ++column) {
    const Cell& cell = model.At(kScreenRows, column);
    if (!IsBlank(cell.ch) || cell.bg != 0) return 1;
  }
  return 0;
}

std::array<std::string, kTooSmallLines> WindowTooSmallMessage(int columns, int rows) {
  std::array<std::string, kTooSmallLines> lines = {
      "Cuebatch needs a window of at least " + std::to_string(kScreenColumns) + " x " +
          std::to_string(kScreenRows - 1) + ".",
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
