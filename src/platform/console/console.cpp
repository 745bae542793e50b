#include "platform/console/console.h"

#include <algorithm>

#include "platform/machine.h"
#include "platform/text.h"

namespace cuebatch {

void ConsoleModel::Reset() {
  fg_ = 7;
  bg_ = 0;
  Clear();
  taken_rows_.fill("");
  pending_lines_.clear();
  leaving_ = {};
  wait_taken_ = false;
  transcript_.clear();
  clears_ = 0;
  child_outputs_ = 0;
  stale_.fill(false);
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

namespace {

// A row's text as a line: without its trailing blanks (a NUL shows as one).
std::string RowLine(const std::array<Cell, kScreenColumns>& row) {
  std::size_t end = row.size();
  while (end > 0 && (row[end - 1].ch == ' ' || row[end - 1].ch == '\0')) --end;
  std::string line;
  line.reserve(end);
  for (std::size_t c = 0; c < end; ++c) line += static_cast<char>(row[c].ch);
  return line;
}

}  // namespace

std::vector<std::string> ConsoleModel::TakeChangedRows() {
  std::vector<std::string> lines;
  lines.swap(pending_lines_);
  for (int r = 0; r < kScreenRows;) {
    // A text that ran on past the last column into the rows below is one line; so is one whose
    // start has scrolled away.
    int last = r;
    while (last + 1 < kScreenRows && runs_on_[last]) ++last;
    const bool leaving = r == 0 && (leaving_.changed || !leaving_.text.empty());
    if (!leaving && std::none_of(stale_.begin() + r, stale_.begin() + last + 1,
                                 [](bool stale) { return stale; })) {
      r = last + 1;  // written nowhere since the last take: nothing changed
      continue;
    }
    std::string line = r == 0 ? std::move(leaving_.text) : std::string();
    bool changed = r == 0 && leaving_.changed;
    for (int i = r; i <= last; ++i) {
      std::string text = RowLine(cells_[i]);
      changed = changed || text != taken_rows_[i];
      line += i < last ? RowText(i + 1) : text;
      taken_rows_[i] = std::move(text);
      stale_[i] = false;
    }
    if (changed && !line.empty()) lines.push_back(std::move(line));
    r = last + 1;
  }
  leaving_ = {};
  return lines;
}

std::string ConsoleModel::TakeTranscript() {
  std::string out;
  out.swap(transcript_);
  return out;
}

std::vector<std::string> ConsoleModel::TakeRowsAtKeyWait() {
  if (wait_taken_) return {};
  wait_taken_ = true;
  return TakeChangedRows();
}

void ConsoleModel::Touch(int row, int first, int last) {
  DirtyRange& range = dirty_[row - 1];
  range.first = std::min(range.first, first);
  range.last = std::max(range.last, last);
}

void ConsoleModel::Clear() {
  // What the screen showed and no one has taken goes out before it is gone (a run's messages
  // between its programs, say).
  pending_lines_ = TakeChangedRows();
  if (!clean_ || clean_fg_ != fg_ || clean_bg_ != bg_) {
    ++changes_;
    for (auto& row : cells_) row.fill(Cell{' ', fg_, bg_});
    clean_ = true;
    clean_fg_ = fg_;
    clean_bg_ = bg_;
  }
  // Every row is blank now: its line is empty.
  for (int r = 0; r < kScreenRows; ++r) stale_[r] = !taken_rows_[r].empty();
  MarkAllDirty();
  row_ = 1;
  column_ = 1;
  runs_on_.fill(false);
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
  // The top row leaves the screen: given out when it changed since it was last taken (with the
  // rows its text runs on into, once they leave too or are taken). The rows as taken move up
  // with the rows themselves.
  std::string text = stale_[0] ? RowLine(cells_[0]) : taken_rows_[0];
  leaving_.changed = leaving_.changed || text != taken_rows_[0];
  if (runs_on_[0]) {
    leaving_.text += RowText(1);
  } else {
    leaving_.text += text;
    if (leaving_.changed && !leaving_.text.empty()) {
      pending_lines_.push_back(std::move(leaving_.text));
    }
    leaving_ = {};
  }
  std::move(taken_rows_.begin() + 1, taken_rows_.begin() + kViewportRows, taken_rows_.begin());
  taken_rows_[kViewportRows - 1].clear();
  std::move(stale_.begin() + 1, stale_.begin() + kViewportRows, stale_.begin());
  stale_[kViewportRows - 1] = false;  // blank, and taken as blank
  clean_ = false;
  ++changes_;
  std::move(runs_on_.begin() + 1, runs_on_.begin() + kViewportRows, runs_on_.begin());
  runs_on_[kViewportRows - 1] = false;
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
  if (column_ > kScreenColumns) {
    // The text runs on from the full row into the next (row 25 runs into none: it does not
    // scroll).
    const int from = row_;
    LineEnd();
    if (from < kViewportRows) runs_on_[from - 1] = true;
    if (from == kViewportRows) runs_on_[kViewportRows - 2] = true;
  }
  Cell& cell = cells_[row_ - 1][column_ - 1];
  if (cell != Cell{ch, fg_, bg_}) {
    cell = Cell{ch, fg_, bg_};
    ++changes_;
    stale_[row_ - 1] = true;
    clean_ = false;
  }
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
  return ConsoleOf(TheMachine());
}

ConsoleModel& ConsoleOf(Machine& machine) {
  return machine.Get<ConsoleModel>();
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
