// The printer. Lines collect into one print job, which goes out when the program next waits for
// a key or ends: one print command gives one job.
#pragma once

#include <string_view>

namespace cuebatch {

// Text to the printer; with line_end, then a carriage return and a line feed.
void PrinterWrite(std::string_view text, bool line_end = true);
// Sends the job collected so far, if any.
void FlushPrinter();
// Drops the job collected so far.
void DiscardPrinter();

}  // namespace cuebatch
