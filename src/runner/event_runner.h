// Running the active events: for each, a change of directory, then the program line.
#pragma once

#include <string>

#include "store/event_record.h"

namespace cuebatch {

// "CD " and the trimmed, upper-cased path less its first two characters (drive and colon).
std::string DirLine(const EventRecord& event);
// The trimmed, upper-cased program, a blank, the trimmed, upper-cased switches, a carriage
// return and "EXIT".
std::string RunLine(const EventRecord& event);
// Clears the screen and passes the event's two lines, as the runner does for an active event.
void RunEvent(const EventRecord& event);
// Every record in file order; each whose Active is not 0 is run.
void RunActiveEvents();

}  // namespace cuebatch
