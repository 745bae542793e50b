// One line a screen shows after its next display step, on row 22 (and 23 where it is long): why
// a change was not made or an event was not run (another process changed the event file since
// the screen read it, the event file could not be locked, the wait for it was given up).
#pragma once

#include <string>

#include "store/event_store.h"

namespace cuebatch {

inline constexpr int kNoticeRow = 22;
inline constexpr const char* kChangedElsewhereNotice = kChangedElsewhereNote;
inline constexpr const char* kNotRunNotice =
    "Another session changed this event since it was shown: nothing was run";

void PostNotice(std::string text);
// Shows the notice posted since the last display, or takes the one shown before away (unless the
// screen was cleared since, which took it away with its screen). The cursor and colour stay.
void ShowPendingNotice();

}  // namespace cuebatch
