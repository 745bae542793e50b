#include "print/event_table.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/text.h"

namespace cuebatch {
namespace {

constexpr int kGap = 2;
constexpr int kActiveWidth = 3;

enum Column { kNumber, kActive, kName, kPath, kFile, kSwitches, kColumns };

// The narrowest a column is made before the next one in line is narrowed, so that a little of
// each stays to be read.
struct Narrowing {
  Column column;
  int narrowest;
};
constexpr std::array<Narrowing, 3> kNarrowingOrder = {{{kSwitches, 10}, {kPath, 16}, {kName, 10}}};

std::string_view ActiveWord(const EventRecord& event) {
  const float active = event.Active();
  return active == 1 ? "YES" : active == 0 ? "NO" : "";
}

// The texts of one line; the number of each line is made as the line is.
using Cells = std::array<std::string_view, kColumns>;

Cells CellsOf(const EventRecord& event, std::string_view number) {
  return {number,
          ActiveWord(event),
          Trim(event.Text(EventName)),
          Trim(event.Text(EventPath)),
          Trim(event.Text(EventFile)),
          Trim(event.Text(Switches))};
}

// Each column as wide as its widest cell, then narrowed in turn until the line fits.
std::array<int, kColumns> ColumnWidths(const std::vector<Cells>& rows, int width) {
  std::array<int, kColumns> widths{};
  for (const Cells& cells : rows) {
    for (int c = 0; c < kColumns; ++c) {
      widths[c] = std::max(widths[c], static_cast<int>(cells[c].size()));
    }
  }
  widths[kActive] = kActiveWidth;
  int total = kGap * (kColumns - 1);
  for (const int w : widths) total += w;
  for (const Narrowing& narrowing : kNarrowingOrder) {
    int& w = widths[narrowing.column];
    const int by = std::clamp(total - width, 0, std::max(0, w - narrowing.narrowest));
    w -= by;
    total -= by;
  }
  return widths;
}

// A cell cut to its column's width ends in "~".
void AppendFitted(std::string& line, std::string_view text, int width) {
  if (static_cast<int>(text.size()) <= width) {
    line += text;
  } else if (width > 0) {
    line += text.substr(0, static_cast<std::size_t>(width - 1));
    line += '~';
  }
}

}  // namespace

std::vector<std::string> EventTable(std::span<const EventRecord> events, int width) {
  // Every number is as wide as the last one; the other widths come from the texts.
  const std::string last = std::to_string(events.size());
  std::vector<Cells> rows;
  rows.reserve(events.size());
  for (const EventRecord& event : events) rows.push_back(CellsOf(event, last));
  const std::array<int, kColumns> widths = ColumnWidths(rows, width);
  std::vector<std::string> lines;
  lines.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    std::string line(static_cast<std::size_t>(widths[kNumber]) - number.size(), ' ');
    line += number;
    for (int c = kActive; c < kColumns; ++c) {
      line.append(kGap, ' ');
      const std::size_t start = line.size();
      AppendFitted(line, rows[i][c], widths[c]);
      if (c + 1 < kColumns) {
        line.append(static_cast<std::size_t>(widths[c]) - (line.size() - start), ' ');
      }
    }
    // A window narrower than the fixed columns still gets no line longer than it.
    if (static_cast<int>(line.size()) > width) {
      line.resize(static_cast<std::size_t>(std::max(width, 0)));
    }
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace cuebatch
