#include "store/event_store.h"

#include <algorithm>
#include <cmath>

#include "platform/program.h"
#include "platform/record_file.h"
#include "platform/text.h"
#include "store/compaction.h"

namespace cuebatch {
namespace {

struct StoreState {
  EventRecord current;
  float count = 0;
};

StoreState& State() {
  static StoreState state;
  return state;
}

// The count is the length over 234, rounded half to even, so a trailing partial record counts
// when it holds more than 117 bytes.
float CountRecords() {
  const double q = static_cast<double>(FileLength(kStoreChannel)) / kEventRecordLength;
  return static_cast<float>(std::min<double>(RoundHalfEven(q), kMaxEventCount));
}

}  // namespace

EventRecord& CurrentEvent() {
  return State().current;
}
float EventCount() {
  return State().count;
}
void SetEventCount(float count) {
  State().count = count;
}

void OpenStore(std::int16_t mode) {
  if (mode != 0 && mode != 1) return;
  if (mode == 1) CloseFile(kStoreChannel);
  // A missing store beside a scratch file is a deletion cut short between its DEL and its REN:
  // the scratch file holds the events, so it becomes the store instead of a new empty file.
  RecoverInterruptedSwap();
  OpenRecordFile(kStoreChannel, kStoreName, kEventRecordLength);
  State().count = CountRecords();
}

void ReadEvent(std::int16_t n) {
  GetRecord(kStoreChannel, n, CurrentEvent().bytes);
}

void WriteEvent(std::int32_t n) {
  // Record numbers are 16-bit: a record past the last one that can be counted is refused, so
  // the records a longer file holds beyond that point are never overwritten.
  if (n > static_cast<std::int32_t>(kMaxEventCount)) {
    Fatal(RuntimeError::kBadRecordNumber, "STORE");
  }
  PutRecord(kStoreChannel, n, CurrentEvent().bytes);
}

void ClearEvent() {
  EventRecord& event = CurrentEvent();
  event.Store(EventName, "");
  event.Store(EventPath, "");
  event.Store(EventFile, "");
  event.SetActive(0);
  event.Store(TimeCreated, "");
  event.Store(DateCreated, "");
  event.Store(Switches, "");
  event.Store(Comments, "");
}

void ResetStore() {
  State() = StoreState{};
}

}  // namespace cuebatch
