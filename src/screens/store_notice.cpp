#include "screens/store_notice.h"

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
  if (state.pending.empty() && state.shown_width == 0) return;
  const int fg = Console().Foreground();
  const int bg = Console().Background();
  Locate(kNoticeRow, kNoticeColumn);
  if (state.pending.empty()) {
    PrintSpaces(state.shown_width);
    state.shown_width = 0;
  } else {
    SetColor(kNoticeColor);
    PrintText(state.pending);
    state.shown_width = static_cast<int>(state.pending.size());
    state.pending.clear();
  }
  SetColor(fg, bg);
}

}  // namespace cuebatch
