#include "platform/clock.h"

#include <cstdio>

#include "host/host.h"

namespace cuebatch {

namespace {

std::string TwoDigits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

}  // namespace

std::string TodayText() {
  const ClockReading now = TheHost().Now();
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", now.month, now.day, now.year);
  return buffer;
}

std::string NowText() {
  const ClockReading now = TheHost().Now();
  int hour = now.hour;
  int minute = now.minute;
  int second = now.second;
  if (now.hundredths >= 50 && ++second == 60) {
    second = 0;
    if (++minute == 60) {
      minute = 0;
      ++hour;  // 23:59:59.50 reads 24:00:00, as the DOS clock did
    }
  }
  return TwoDigits(hour) + ":" + TwoDigits(minute) + ":" + TwoDigits(second);
}

}  // namespace cuebatch
