#include "store/event_store.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "platform/command_processor.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/dos_path.h"
#include "platform/host_files.h"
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
  // The store file channel 1 has open, and whether its name is a link that leads to it.
  FileIdentity opened;
  bool linked = false;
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

constexpr std::string_view kPlantedLink =
    "DATA\\VUDO.DAT is a link another user may have planted: it is not followed";

// Opens the store on channel 1. Never through a link another user may have planted, so that
// nothing the program writes lands where someone else chose; a link of this user's own (to a
// file kept elsewhere) is followed, and must still be the same link once the file is open.
void OpenStoreFile() {
  const std::string path = ResolveDosPath(kStoreName);
  const HostFileInfo before = HostPathInfo(path, false);
  const bool linked = before.link;
  if (linked && !HostLinkMayBeFollowed(path)) {
    PrintLine(std::string(kPlantedLink));
    Fatal(RuntimeError::kPathFileAccessError, kPlace);
  }
  OpenRecordFile(kStoreChannel, kStoreName, kEventRecordLength,
                 linked ? OpenHow::kFollowLinks : OpenHow::kNoLinks);
  if (linked && !(HostPathInfo(path, false).identity == before.identity)) {
    CloseFile(kStoreChannel);
    PrintLine(std::string(kPlantedLink));
    Fatal(RuntimeError::kPathFileAccessError, kPlace);
  }
  State().opened = ChannelIdentity(kStoreChannel);
  State().linked = linked;
  State().count = CountOf(FileLength(kStoreChannel));
}

// With repair, under the exclusive lock: a missing store beside a scratch file is a deletion
// cut short between its DEL and its REN; the scratch file holds the events, so it becomes the
// store instead of a new empty file.
void OpenAndCount(bool repair) {
  if (repair) RecoverInterruptedSwap();
  if (ScratchFileStranded()) Fatal(RuntimeError::kPathFileAccessError, kPlace);
  OpenStoreFile();
}

// Where the name leads now (through a link of the user's own).
FileIdentity StoreNow() {
  return HostPathInfo(ChannelPath(kStoreChannel), true).identity;
}

// Another process may have replaced the store (a deletion swaps its files): the file open here
// is then a leftover, and the one under the name is opened and counted instead.
void FollowReplacedStore() {
  if (!IsOpen(kStoreChannel)) return;
  if (StoreNow() == State().opened) return;
  OpenStore(1);
}

bool SameAsShown(std::int32_t n, const EventRecord& on_disk) {
  const StoreState& state = State();
  return state.shown_number == n && on_disk.bytes == state.shown.bytes;
}

// Writes CurrentEvent as record n and forces it to the disk.
void PutDurably(std::int32_t n, StoreChange change) {
  PutRecord(kStoreChannel, n, CurrentEvent().bytes);
  SyncFile(kStoreChannel);
  State().shown_number = n;
  State().shown = CurrentEvent();
  NoteStoreChanged(change);
}

// Why a write lock was not had, as the write's outcome.
StoreWrite NotLocked(const StoreLock& lock) {
  return {false, lock.gave_up() ? std::string(kWaitGivenUpNote) : lock.refusal()};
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
  // The repair renames files, so it needs the store to itself; where that cannot be had, the
  // store is only read.
  const StoreLock lock(LockRange::kStore, LockKind::kExclusive, kWriterBusy);
  if (lock.held()) {
    OpenAndCount(true);
    return;
  }
  const StoreLock reading(LockRange::kStore, LockKind::kShared, kWriterBusy);
  OpenAndCount(false);
}

void OpenStoreToRead() {
  LockOnlyWhereLockFileExists();
  const StoreLock lock(LockRange::kStore, LockKind::kShared, kWriterBusy);
  // Where DATA is missing the open fails as a run's does, and makes nothing either.
  if (!HostPathInfo(ResolveDosPath(kStoreName), false).identity.exists &&
      HostPathInfo(ResolveDosPath(kDataDirectory), true).directory) {
    State().count = 0;
    return;
  }
  OpenStoreFile();
}

void ReadEvent(std::int16_t n) {
  if (!IsOpen(kStoreChannel) || !GetBufferedRecord(kStoreChannel, n, CurrentEvent().bytes)) {
    // A run follows a replaced store at the next record it reads, unless it reads on under a
    // store lock it took (and followed the store with) already; while this process holds the
    // store lock otherwise, it is writing and follows the store itself.
    if (!StoreLockHeld(LockRange::kStore)) {
      if (StoreLockHeld(LockRange::kRun)) {
        FollowStoreForRun();
      } else {
        FollowReplacedStore();
      }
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
  const StoreLock lock(LockRange::kStore, LockKind::kExclusive, kWriterBusy, OnEsc::kGiveUp);
  if (!lock.held()) {
    if (!lock.refusal().empty()) PrintLine(lock.refusal());
    return;
  }
  PutDurably(n, StoreChange::kChanged);
}

StoreWrite AppendEvent() {
  const StoreLock lock(LockRange::kStore, LockKind::kExclusive, kWriterBusy, OnEsc::kGiveUp);
  if (!lock.held()) return NotLocked(lock);
  FollowReplacedStore();
  // After the last record really in the file, whatever another process added since this one
  // counted.
  const float count = CountOf(FreshFileLength(kStoreChannel));
  if (count >= kMaxEventCount) return {false, kStoreFullNote};
  PutDurably(static_cast<std::int32_t>(count) + 1, StoreChange::kAdded);
  return {true, ""};
}

StoreWrite AppendEvents(std::span<const EventRecord> records, std::int32_t* first) {
  const StoreLock lock(LockRange::kStore, LockKind::kExclusive, kWriterBusy, OnEsc::kGiveUp);
  if (!lock.held()) return NotLocked(lock);
  FollowReplacedStore();
  const float count = CountOf(FreshFileLength(kStoreChannel));
  if (count + static_cast<float>(records.size()) > kMaxEventCount) {
    return {false, "The event file is full: it holds " + std::to_string(ToInt32(count)) +
                       " events, and " + std::to_string(records.size()) + " more would pass " +
                       std::to_string(ToInt32(kMaxEventCount))};
  }
  *first = static_cast<std::int32_t>(count) + 1;
  // The records lie back to back, as the file holds them.
  static_assert(sizeof(EventRecord) == kEventRecordLength);
  PutRecords(kStoreChannel, *first,
             {reinterpret_cast<const std::uint8_t*>(records.data()),
              records.size() * sizeof(EventRecord)});
  SyncFile(kStoreChannel);
  if (!records.empty()) NoteStoreChanged(StoreChange::kAdded);
  return {true, ""};
}

StoreWrite RewriteShownEvent(std::int32_t n) {
  if (n < 1) Fatal(RuntimeError::kBadRecordNumber, kPlace);
  const StoreLock lock(LockRange::kStore, LockKind::kExclusive, kWriterBusy, OnEsc::kGiveUp);
  if (!lock.held()) return NotLocked(lock);
  FollowReplacedStore();
  // Past the end of the file only record 1 of an empty store may be written (the Edit screen
  // shows it); any other record there was deleted since it was shown.
  const float count = CountOf(FreshFileLength(kStoreChannel));
  if (static_cast<float>(n) > count && !(n == 1 && count == 0))
    return {false, kChangedElsewhereNote};
  if (!ShownEventIsCurrent(n)) return {false, kChangedElsewhereNote};
  PutDurably(n, count == 0 ? StoreChange::kAdded : StoreChange::kChanged);
  return {true, ""};
}

bool ShownEventStillOnFile(std::int32_t n) {
  FollowReplacedStore();
  const StoreLock lock(LockRange::kStore, LockKind::kShared, kWriterBusy);
  const float count = CountOf(FreshFileLength(kStoreChannel));
  return n >= 1 && static_cast<float>(n) <= count && ShownEventIsCurrent(n);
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

void FollowStoreForRun() {
  if (!IsOpen(kStoreChannel)) return;
  const FileIdentity now = StoreNow();
  // Missing for the moment (a tool that removes the store before it renames another in its
  // place): the open file is read on, since nothing may make an empty store under a run.
  if (!now.exists || now == State().opened) return;
  // The store's name is relative to the directory the program started in, which the events'
  // changes of directory have left.
  const SavedDirectory here;
  ReturnToStartDirectory();
  CloseFile(kStoreChannel);
  OpenStoreFile();
  here.Restore();
}

bool StoreIsLink() {
  return State().linked;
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
