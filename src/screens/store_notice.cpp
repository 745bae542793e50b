#include "screens/store_notice.h"

#include <array>
#include <cstdint>
#include <utility>

#include "platform/console/console.h"
#include "platform/machine.h"

namespace cuebatch {
namespace {

constexpr int kNoticeColumn = 3;
constexpr int kNoticeColor = 14;
constexpr int kNoticeRows = 2;
constexpr std::size_t kRowWidth = kScreenColumns - kNoticeColumn + 1;

struct NoticeState {
  std::string pending;
  std::array<int, kNoticeRows> shown_widths{};
  // The screen clear the notice was shown after: a later clear took it away with its screen.
  std::uint64_t shown_after_clear = 0;
};

NoticeState& State() {
  return TheMachine().Get<NoticeState>();
}

// The notice in rows of the screen's width, broken at a blank.
std::array<std::string, kNoticeRows> RowsOf(const std::string& text) {
  std::array<std::string, kNoticeRows> rows;
  std::string rest = text;
  for (std::string& row : rows) {
    if (rest.size() <= kRowWidth) {
      row = rest;
      break;
    }
    auto cut = rest.rfind(' ', kRowWidth);
    if (cut == std::string::npos || cut == 0) cut = kRowWidth;
    row = rest.substr(0, cut);
    rest = rest.substr(cut + (rest[cut] == ' ' ? 1 : 0));
  }
  return rows;
}

}  // namespace

void PostNotice(std::string text) {
  State().pending = std::move(text);
}

void ShowPendingNotice() {
  NoticeState& state = State();
  if (state.shown_after_clear != Console().ClearCount()) state.shown_widths = {};
  if (state.pending.empty() && state.shown_widths == std::array<int, kNoticeRows>{}) return;
  // The screen's colour and cursor stay as its display step left them.
  const int fg = Console().Foreground();
  const int bg = Console().Background();
  const int cursor_row = Console().CursorRow();
  const int cursor_column = Console().CursorColumn();
  const std::array<std::string, kNoticeRows> rows = RowsOf(state.pending);
  for (int i = 0; i < kNoticeRows; ++i) {
    const std::string& row = rows[static_cast<std::size_t>(i)];
    int& shown = state.shown_widths[static_cast<std::size_t>(i)];
    if (row.empty() && shown == 0) continue;
    Locate(kNoticeRow + i, kNoticeColumn);
    if (row.empty()) {
      PrintSpaces(shown);
    } else {
      SetColor(kNoticeColor);
      PrintText(row);
      if (shown > static_cast<int>(row.size())) PrintSpaces(shown - static_cast<int>(row.size()));
    }
    shown = static_cast<int>(row.size());
  }
  if (!state.pending.empty()) state.shown_after_clear = Console().ClearCount();
  state.pending.clear();
  SetColor(fg, bg);
  Locate(cursor_row, cursor_column);
}

}  // namespace cuebatch
