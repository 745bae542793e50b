#include "platform/console.h"

#include <algorithm>

#include "platform/machine.h"
#include "platform/text.h"

namespace cuebatch {

void ConsoleModel::Reset() {
  fg_ = 7;
  bg_ = 0;
  transcript_.clear();
  Clear();
  clears_ = 0;
  child_outputs_ = 0;
}

std::string ConsoleModel::RowText(int row) const {
  std::string out;
  out.reserve(kScreenColumns);
  for (const Cell& cell : cells_[row - 1]) out += static_cast<char>(cell.ch);
  return out;
}

DirtyRange ConsoleModel::TakeDirty(int row) {
  const DirtyRange range = dirty_[row - 1];
  dirty_[row - 1] = DirtyRange{};
  return range;
}

void ConsoleModel::MarkAllDirty() {
  for (auto& range : dirty_) range = DirtyRange{1, kScreenColumns};
}

std::string ConsoleModel::TakeTranscript() {
  std::string out;
  out.swap(transcript_);
  return out;
}

void ConsoleModel::Touch(int row, int first, int last) {
  DirtyRange& range = dirty_[row - 1];
  range.first = std::min(range.first, first);
  range.last = std::max(range.last, last);
}

void ConsoleModel::Clear() {
  for (auto& row : cells_) row.fill(Cell{' ', fg_, bg_});
  MarkAllDirty();
  row_ = 1;
  column_ = 1;
  ++clears_;
  printed_at_.reset();
}

void ConsoleModel::Locate(int row, int column) {
  row_ = std::clamp(row, 1, kScreenRows);
  column_ = std::clamp(column, 1, kScreenColumns);
}

void ConsoleModel::SetColor(int foreground, int background) {
  fg_ = static_cast<std::uint8_t>(foreground & 15);
  if (background >= 0) bg_ = static_cast<std::uint8_t>(background & 7);
}

void ConsoleModel::Scroll() {
  std::move(cells_.begin() + 1, cells_.begin() + kViewportRows, cells_.begin());
  cells_[kViewportRows - 1].fill(Cell{' ', fg_, bg_});
  printed_at_.reset();  // every place now holds something else
  for (int r = 1; r <= kViewportRows; ++r) Touch(r, 1, kScreenColumns);
}

void ConsoleModel::LineEnd() {
  column_ = 1;
  if (row_ >= kViewportRows) {
    Scroll();
    row_ = kViewportRows;
  } else {
    ++row_;
  }
}

void ConsoleModel::PutChar(std::uint8_t ch) {
  if (column_ > kScreenColumns) LineEnd();
  cells_[row_ - 1][column_ - 1] = Cell{ch, fg_, bg_};
  Touch(row_, column_, column_);
  ++column_;
}

void ConsoleModel::Print(std::string_view text, bool line_end) {
  // An item that would run past column 80 starts on a new row, unless it already starts in
  // column 1; from there it simply continues on the next row.
  const bool wraps = column_ > 1 && column_ - 1 + static_cast<int>(text.size()) > kScreenColumns;
  if (wraps) LineEnd();
  const std::size_t place = static_cast<std::size_t>(row_ * (kScreenColumns + 2) + column_);
  const bool repeated = printed_at_.test(place);
  printed_at_.set(place);
  if (!repeated) transcript_ += std::string(wraps ? "\n" : "") + std::string(text);
  for (char c : text) PutChar(static_cast<std::uint8_t>(c));
  if (line_end) {
    LineEnd();
    if (!repeated) transcript_ += '\n';
  }
}

void ConsoleModel::PrintNumber(double value, bool line_end) {
  Print(FormatNumber(value), line_end);
}

ConsoleModel& Console() {
  return TheMachine().Get<ConsoleModel>();
}

void ClearScreen() {
  Console().Clear();
}
void Locate(int row, int column) {
  Console().Locate(row, column);
}
void SetColor(int foreground, int background) {
  Console().SetColor(foreground, background);
}
void PrintLine(std::string_view text) {
  Console().Print(text, true);
}
void PrintText(std::string_view text) {
  Console().Print(text, false);
}
void PrintSpaces(int count) {
  Console().Print(std::string(std::max(count, 0), ' '), false);
}
void PrintNumber(double value, bool line_end) {
  Console().PrintNumber(value, line_end);
}

}  // namespace cuebatch
