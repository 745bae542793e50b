#include "store/event_store.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "host/host_files.h"
#include "platform/command/command_processor.h"
#include "platform/console/console.h"
#include "platform/files/dos_files.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_watches.h"
#include "platform/files/record_file.h"
#include "platform/machine.h"
#include "platform/program_end.h"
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
  // Whether the store is on a file system of this machine's own (a change shows at once in the
  // file's times), and what its name led to when a run last took the store lock to read: while
  // the name still shows that file, unchanged, the records read then are still the file's.
  bool local = false;
  bool stamped = false;
  HostFileInfo stamp;
  // Where the host reports changes: from the first stamp on, the store's file is watched, and so
  // is each directory on its path, for the name that leads on to the file (a directory on the
  // way replaced, the file replaced, a link on the way changed); a change of any since the
  // stamp is noted. Empty while not every one of them is watched.
  struct Watched {
    HostWatch watch = kNoWatch;
    std::string name;  // the name in a directory that leads to the file; "" for the file
  };
  std::vector<Watched> watches;
  bool changed_since_stamp = true;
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
void EndStoreWatches() {
  StoreState& state = State();
  for (const StoreState::Watched& w : state.watches) ReleaseWatch(w.watch, &state);
  state.watches.clear();
  state.changed_since_stamp = true;
}

void OpenStoreFile() {
  EndStoreWatches();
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
  State().local = HostPathIsLocal(ChannelPath(kStoreChannel));
  State().stamped = false;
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

// A time of change on a whole second comes from a file system that keeps seconds only; Linux
// stamps with the kernel's coarse clock, a few milliseconds.
std::int64_t Tick(std::int64_t changed_ns) {
  return changed_ns % 1000000000 == 0 ? 1000000000 : 20000000;
}

// A change to the store's file, or to a name on its path: the records read before may be out of
// date.
void NoteStoreChange(const DirectoryChange& change) {
  StoreState& state = State();
  switch (change.kind) {
    case DirectoryChange::Kind::kAdded:
    case DirectoryChange::Kind::kRemoved:
      // A directory watched twice (the path passes through it twice) has each name noted.
      if (std::none_of(state.watches.begin(), state.watches.end(),
                       [&change](const StoreState::Watched& w) {
                         return w.watch == change.watch && w.name == change.name;
                       })) {
        return;
      }
      break;
    case DirectoryChange::Kind::kGone:
      // Ended by the host: the stamps are checked by the file's times from now on.
      if (std::any_of(
              state.watches.begin(), state.watches.end(),
              [&change](const StoreState::Watched& w) { return w.watch == change.watch; })) {
        EndStoreWatches();
      }
      break;
    case DirectoryChange::Kind::kChanged:
    case DirectoryChange::Kind::kLost:
      break;
  }
  state.changed_since_stamp = true;
}

// The store's file and every directory on its path watched, where the host reports changes of
// them all (not through a link of the store's own, whose directory is elsewhere).
bool StoreWatched() {
  StoreState& state = State();
  if (!state.watches.empty()) return true;
  if (state.linked || !IsOpen(kStoreChannel)) return false;
  EndStoreWatches();
  const std::string& path = ChannelPath(kStoreChannel);
  std::vector<StoreState::Watched> wanted{{HostWatchFile(path), ""}};
  std::size_t end = path.size();
  for (std::size_t slash = path.rfind('/'); slash != std::string::npos;
       slash = slash == 0 ? std::string::npos : path.rfind('/', slash - 1)) {
    wanted.push_back(
        {HostWatchDirectory(path.substr(0, slash + 1)), path.substr(slash + 1, end - slash - 1)});
    end = slash;
  }
  // Held at once, so that a watch another unit holds too is never ended here.
  for (const StoreState::Watched& w : wanted) HoldWatch(w.watch, &state, NoteStoreChange);
  state.watches = std::move(wanted);
  const bool all = std::none_of(state.watches.begin(), state.watches.end(),
                                [](const StoreState::Watched& w) { return w.watch == kNoWatch; });
  if (!all) EndStoreWatches();
  return all;
}

// Under the store lock, in a run: the store as its name shows it now, against which later reads
// check that nothing changed. The records read from now on under this lock are read afresh, so
// that none was read before what the stamp shows. A file changed within the last tick of the
// file system's clock could change again without a new time: it gets no stamp.
void StampForRun(const HostFileInfo& now) {
  StoreState& state = State();
  state.stamped =
      state.local && StoreLockHeld(LockRange::kStore) && now.identity == state.opened &&
      HostFileClockNow() - std::max(now.status_changed_ns, now.changed_ns) > Tick(now.changed_ns);
  if (!state.stamped) return;
  state.stamp = now;
  DropReadAhead(kStoreChannel);
  const bool watched_before = !state.watches.empty();
  if (StoreWatched()) {
    // What was reported before now is older than the stamp.
    TakeFileChangesNow();
    state.changed_since_stamp = false;
    // Watches added after the stamp was taken: a change between the two (by a tool that does
    // not lock) shows in the file as its name leads to it now.
    if (!watched_before) {
      const HostFileInfo again = HostPathInfo(ChannelPath(kStoreChannel), true);
      if (!(again.identity == now.identity) || again.size != now.size ||
          again.changed_ns != now.changed_ns || again.status_changed_ns != now.status_changed_ns) {
        state.changed_since_stamp = true;
      }
    }
  }
}

// In a run, between the store locks: whether the store's name still shows the file stamped
// last, with the same size and times, so that the records read then are the file's still.
// Where the store is watched, no change reported since the stamp tells it without a look at the
// file; the reports are taken now, whatever this process did since it last took them, since
// another process may write the store at any moment.
bool UnchangedSinceStamp() {
  const StoreState& state = State();
  if (!state.stamped) return false;
  if (!state.watches.empty()) {
    TakeFileChangesNow();
    // A watch ended by the host (its directory removed) leaves the check to the file's times.
    if (!state.watches.empty()) return !state.changed_since_stamp;
  }
  const HostFileInfo now = HostPathInfo(ChannelPath(kStoreChannel), true);
  return now.identity == state.opened && now.size == state.stamp.size &&
         now.changed_ns == state.stamp.changed_ns &&
         now.status_changed_ns == state.stamp.status_changed_ns;
}

// Record n without a lock: from a window read since the last command, or, in a run, from one
// read before it while the store is unchanged since.
bool ReadWithoutLock(std::int16_t n) {
  if (!IsOpen(kStoreChannel)) return false;
  if (GetBufferedRecord(kStoreChannel, n, CurrentEvent().bytes)) return true;
  if (StoreLockHeld(LockRange::kStore) || !StoreLockHeld(LockRange::kRun) ||
      !ReadAheadHolds(kStoreChannel, n) || !UnchangedSinceStamp()) {
    return false;
  }
  ConfirmReadAhead(kStoreChannel);
  return GetBufferedRecord(kStoreChannel, n, CurrentEvent().bytes);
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
  if (!ReadWithoutLock(n)) {
    // A run follows a replaced store at the next record it reads, under the store lock it takes
    // for it, unless it reads on under a store lock it took (and followed the store with)
    // already; while this process holds the store lock otherwise, it is writing and follows the
    // store itself.
    const bool stretch = !StoreLockHeld(LockRange::kStore) && StoreLockHeld(LockRange::kRun);
    if (!StoreLockHeld(LockRange::kStore) && !stretch) FollowReplacedStore();
    const StoreLock lock(LockRange::kStore, LockKind::kShared, kWriterBusy);
    if (stretch) FollowStoreForRun();
    GetRecord(kStoreChannel, n, CurrentEvent().bytes);
  }
  State().shown_number = n;
  State().shown = CurrentEvent();
}

bool EventReadyWithoutLock(std::int16_t n) {
  return ReadWithoutLock(n);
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
  const HostFileInfo now = HostPathInfo(ChannelPath(kStoreChannel), true);
  // Missing for the moment (a tool that removes the store before it renames another in its
  // place): the open file is read on, since nothing may make an empty store under a run.
  if (now.identity.exists && !(now.identity == State().opened)) {
    // The store's name is relative to the directory the program started in, which the events'
    // changes of directory have left.
    const SavedDirectory here;
    ReturnToStartDirectory();
    CloseFile(kStoreChannel);
    OpenStoreFile();
    here.Restore();
  }
  StampForRun(now);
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
