#include "store/event_store.h"

#include <algorithm>
#include <cmath>

#include "platform/machine.h"
#include "platform/program.h"
#include "platform/record_file.h"
#include "platform/text.h"
#include "store/compaction.h"
#include "store/store_lock.h"

namespace cuebatch {
namespace {

constexpr std::string_view kPlace = "STORE";

struct StoreState {
  EventRecord current;
  float count = 0;
  // The store file channel 1 has open.
  FileIdentity opened;
  // The record last read, as the file held it then: what a screen shows.
  std::int32_t shown_number = 0;
  EventRecord shown;
};

StoreState& State() {
  return TheMachine().Get<StoreState>();
}

// The count is the length over 234, rounded half to even, so a trailing partial record counts
// when it holds more than 117 bytes.
float CountOf(std::int64_t length) {
  const double q = static_cast<double>(length) / kEventRecordLength;
  return static_cast<float>(std::min<double>(RoundHalfEven(q), kMaxEventCount));
}

void OpenAndCount() {
  // A missing store beside a scratch file is a deletion cut short between its DEL and its REN:
  // the scratch file holds the events, so it becomes the store instead of a new empty file.
  RecoverInterruptedSwap();
  if (ScratchFileStranded()) Fatal(RuntimeError::kPathFileAccessError, kPlace);
  // Never through a link: nothing the program writes may land outside DATA.
  OpenRecordFile(kStoreChannel, kStoreName, kEventRecordLength, OpenHow::kNoLinks);
  State().opened = ChannelIdentity(kStoreChannel);
  State().count = CountOf(FileLength(kStoreChannel));
}

// Another process may have replaced the store (a deletion swaps its files): the file open here
// is then a leftover, and the one under the name is opened and counted instead.
void FollowReplacedStore() {
  if (!IsOpen(kStoreChannel)) return;
  const HostFileInfo now = HostPathInfo(ChannelPath(kStoreChannel), false);
  if (now.identity == State().opened) return;
  OpenStore(1);
}

bool SameAsShown(std::int32_t n, const EventRecord& on_disk) {
  const StoreState& state = State();
  return state.shown_number == n && on_disk.bytes == state.shown.bytes;
}

// Writes CurrentEvent as record n and forces it to the disk.
void PutDurably(std::int32_t n) {
  PutRecord(kStoreChannel, n, CurrentEvent().bytes);
  SyncFile(kStoreChannel);
  State().shown_number = n;
  State().shown = CurrentEvent();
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
  const StoreLock lock(LockRange::kStore,
                       CanLockForWriting() ? LockKind::kExclusive : LockKind::kShared, kWriterBusy);
  OpenAndCount();
}

void ReadEvent(std::int16_t n) {
  if (!IsOpen(kStoreChannel) || !GetBufferedRecord(kStoreChannel, n, CurrentEvent().bytes)) {
    // While this process holds the store lock, or a run holds its own, no deletion can replace
    // the store.
    if (!StoreLockHeld(LockRange::kStore) && !StoreLockHeld(LockRange::kRun)) {
      FollowReplacedStore();
    }
    const StoreLock lock(LockRange::kStore, LockKind::kShared, kWriterBusy);
    GetRecord(kStoreChannel, n, CurrentEvent().bytes);
  }
  State().shown_number = n;
  State().shown = CurrentEvent();
}

void WriteEvent(std::int32_t n) {
  // Record numbers are 16-bit: a record past the last one that can be counted is refused, so
  // the records a longer file holds beyond that point are never overwritten.
  if (n > static_cast<std::int32_t>(kMaxEventCount)) Fatal(RuntimeError::kBadRecordNumber, kPlace);
  const StoreLock lock(LockRange::kStore, LockKind::kExclusive, kWriterBusy);
  PutDurably(n);
}

bool AppendEvent() {
  const std::int32_t n = AppendEvents(std::span<const EventRecord>(&CurrentEvent(), 1));
  if (n == 0) return false;
  State().shown_number = n;
  State().shown = CurrentEvent();
  return true;
}

std::int32_t AppendEvents(std::span<const EventRecord> records) {
  const StoreLock lock(LockRange::kStore, LockKind::kExclusive, kWriterBusy);
  FollowReplacedStore();
  // After the last record really in the file, whatever another process added since this one
  // counted.
  const float count = CountOf(FreshFileLength(kStoreChannel));
  if (count + static_cast<float>(records.size()) > kMaxEventCount) return 0;
  const std::int32_t first = static_cast<std::int32_t>(count) + 1;
  for (std::size_t i = 0; i < records.size(); ++i) {
    PutRecord(kStoreChannel, first + static_cast<std::int32_t>(i), records[i].bytes);
  }
  SyncFile(kStoreChannel);
  return first;
}

bool RewriteShownEvent(std::int32_t n) {
  if (n < 1) Fatal(RuntimeError::kBadRecordNumber, kPlace);
  const StoreLock lock(LockRange::kStore, LockKind::kExclusive, kWriterBusy);
  FollowReplacedStore();
  // Past the end of the file only record 1 of an empty store may be written (the Edit screen
  // shows it); any other record there was deleted since it was shown.
  const float count = CountOf(FreshFileLength(kStoreChannel));
  if (static_cast<float>(n) > count && !(n == 1 && count == 0)) return false;
  if (!ShownEventIsCurrent(n)) return false;
  PutDurably(n);
  return true;
}

bool ShownEventIsCurrent(std::int32_t n) {
  // Compared as reading gives them: a record past the end of the file is all zeros, as it was
  // when an empty store showed its record 1.
  EventRecord on_disk;
  ForgetReadAhead();
  GetRecord(kStoreChannel, n, on_disk.bytes);
  return SameAsShown(n, on_disk);
}

void RecountStore() {
  FollowReplacedStore();
  State().count = CountOf(FreshFileLength(kStoreChannel));
}

std::int32_t ReadEachEvent(const std::function<bool(const EventRecord&)>& each) {
  const StoreLock lock(LockRange::kStore, LockKind::kShared, kWriterBusy);
  FollowReplacedStore();
  const std::int64_t length = FreshFileLength(kStoreChannel);
  const std::int32_t count =
      ToInt32(RoundHalfEven(static_cast<double>(length) / kEventRecordLength));
  ForgetReadAhead();
  EventRecord record;
  for (std::int32_t n = 1; n <= count; ++n) {
    GetRecord(kStoreChannel, n, record.bytes);
    if (!each(record)) break;
  }
  return count;
}

bool StoreWritable() {
  return ChannelWritable(kStoreChannel);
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

}  // namespace cuebatch
