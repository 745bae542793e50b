// Running the active events: for each, a change of directory, then the program line.
#pragma once

#include <string>

#include "store/event_record.h"

namespace cuebatch {

// "CD " and the trimmed, upper-cased path less its first two characters (drive and colon).
std::string DirLine(const EventRecord& event);
// The trimmed, upper-cased program, a blank, the trimmed, upper-cased switches, a carriage
// return and "EXIT". With CUEBATCH_CASE=keep in the environment (for a Linux program, which
// tells cases apart: df -h is not df -H), the program and the switches keep the case the file
// holds them in; the directory line is upper-cased either way, its lookup blind to case.
std::string RunLine(const EventRecord& event);
// Clears the screen and passes the event's two lines, as the runner does for an active event.
void RunEvent(const EventRecord& event);
// Every record in file order; each whose Active is not 0 is run.
void RunActiveEvents();

}  // namespace cuebatch
