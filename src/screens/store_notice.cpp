#include "screens/store_notice.h"

#include <cstdint>
#include <utility>

#include "platform/console.h"
#include "platform/machine.h"

namespace cuebatch {
namespace {

constexpr int kNoticeColumn = 3;
constexpr int kNoticeColor = 14;

struct NoticeState {
  std::string pending;
  int shown_width = 0;
  // The screen clear the notice was shown after: a later clear took it away with its screen.
  std::uint64_t shown_after_clear = 0;
};

NoticeState& State() {
  return TheMachine().Get<NoticeState>();
}

}  // namespace

void PostNotice(std::string text) {
  State().pending = std::move(text);
}

void ShowPendingNotice() {
  NoticeState& state = State();
  if (state.shown_after_clear != Console().ClearCount()) state.shown_width = 0;
  if (state.pending.empty() && state.shown_width == 0) return;
  // The screen's colour and cursor stay as its display step left them.
  const int fg = Console().Foreground();
  const int bg = Console().Background();
  const int row = Console().CursorRow();
  const int column = Console().CursorColumn();
  Locate(kNoticeRow, kNoticeColumn);
  if (state.pending.empty()) {
    PrintSpaces(state.shown_width);
    state.shown_width = 0;
  } else {
    SetColor(kNoticeColor);
    PrintText(state.pending);
    state.shown_width = static_cast<int>(state.pending.size());
    state.shown_after_clear = Console().ClearCount();
    state.pending.clear();
  }
  SetColor(fg, bg);
  Locate(row, column);
}

}  // namespace cuebatch
