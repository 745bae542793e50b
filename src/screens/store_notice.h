// One line a record screen shows after its next display step: what became of a change that
// could not be made, because another process had changed the event file since the screen read it.
#pragma once

#include <string>

namespace cuebatch {

inline constexpr int kNoticeRow = 22;
inline constexpr const char* kChangedElsewhereNotice =
    "Another session changed this event since it was shown: nothing was written";

void PostNotice(std::string text);
// Shows the notice posted since the last display, or takes the one shown before away (unless the
// screen was cleared since, which took it away with its screen). The cursor and colour stay.
void ShowPendingNotice();

}  // namespace cuebatch
