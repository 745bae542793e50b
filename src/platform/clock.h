// The clock, as the program shows it: today's date and the time of day.
#pragma once

#include <string>

namespace cuebatch {

// "MM-DD-YYYY".
std::string TodayText();
// "HH:MM:SS", 24-hour; hundredths of 50 or more round the seconds up, so 24:00:00 can occur.
std::string NowText();

}  // namespace cuebatch
