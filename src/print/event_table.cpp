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

using Cells = std::array<std::string, kColumns>;

Cells CellsOf(const EventRecord& event, int number) {
  return {std::to_string(number),
          std::string(ActiveWord(event)),
          std::string(Trim(event.Text(EventName))),
          std::string(Trim(event.Text(EventPath))),
          std::string(Trim(event.Text(EventFile))),
          std::string(Trim(event.Text(Switches)))};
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
std::string Fitted(const std::string& text, int width) {
  if (static_cast<int>(text.size()) <= width) return text;
  if (width <= 0) return "";
  return text.substr(0, static_cast<std::size_t>(width - 1)) + "~";
}

}  // namespace

std::string EventTable(std::span<const EventRecord> events, int width, const CharacterSet& set) {
  std::vector<Cells> rows;
  rows.reserve(events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    rows.push_back(CellsOf(events[i], static_cast<int>(i + 1)));
  }
  const std::array<int, kColumns> widths = ColumnWidths(rows, width);
  std::string out;
  for (const Cells& cells : rows) {
    std::string line(
        static_cast<std::size_t>(widths[kNumber] - static_cast<int>(cells[kNumber].size())), ' ');
    line += cells[kNumber];
    for (int c = kActive; c < kColumns; ++c) {
      const std::string cell = Fitted(cells[c], widths[c]);
      line += std::string(kGap, ' ') + cell;
      if (c + 1 < kColumns)
        line += std::string(static_cast<std::size_t>(widths[c]) - cell.size(), ' ');
    }
    // A window narrower than the fixed columns still gets no line longer than it.
    if (static_cast<int>(line.size()) > width)
      line.resize(static_cast<std::size_t>(std::max(width, 0)));
    line.erase(line.find_last_not_of(' ') + 1);
    out += ShownText(line, set);
    out += '\n';
  }
  return out;
}

std::string ShownText(std::string_view cp437, const CharacterSet& set) {
  std::string out;
  out.reserve(cp437.size());
  for (const char c : cp437) {
    const auto byte = static_cast<std::uint8_t>(c);
    const std::string& shown = set.of_cp437[byte];
    if (byte < 0x20 || byte == 0x7F || shown.empty()) {
      out += '?';
    } else {
      out += shown;
    }
  }
  return out;
}

}  // namespace cuebatch
