// A deletion holds the run lock and the store lock exclusively from the first record copied to
// the reopening of the new store, so no other process ever finds the store missing or half
// swapped; the command processor's programs hold them with it, so that none can outlive them.
// The scratch file is the only copy of the events from the moment "DEL VUDO.DAT" has run until
// "REN VUDO.TXT VUDO.DAT" has: so it is made afresh (never written through whatever stood under
// its name) as VUDO.NEW, given the store's group and rights, forced to the disk, and named
// VUDO.TXT only then; a rename that did not happen is done by the program, without ever
// replacing a store. What became of the swap is told from what the store then holds.
#include "store/compaction.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/host_files.h"
#include "platform/command/command_processor.h"
#include "platform/console/console.h"
#include "platform/files/dos_files.h"
#include "platform/files/dos_path.h"
#include "platform/files/record_file.h"
#include "platform/program_end.h"
#include "platform/text.h"
#include "store/event_record.h"
#include "store/event_store.h"
#include "store/store_lock.h"

namespace cuebatch {
namespace {

constexpr std::string_view kPlace = "COMPACT";
constexpr std::string_view kRunBusy = "a run of the events to end";
constexpr std::string_view kNotDeleted = "The event was not deleted";
constexpr std::string_view kNotReplaced = "The event file was not replaced";

// How many records the copy goes through. EventCount stops at 32767; the records a longer file
// holds behind them are copied as well, counted by the same rule, so that a deletion never drops
// them.
std::int32_t RecordsToCopy(float count) {
  if (count < kMaxEventCount) return static_cast<std::int32_t>(count);
  return ToInt32(static_cast<double>(FileLength(kStoreChannel)) / kEventRecordLength);
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

EventRecord StoreRecord(std::int32_t n) {
  EventRecord record;
  GetRecord(kStoreChannel, n, record.bytes);
  return record;
}

// What the store holds, as far as a swap's outcome needs it: its length and some records.
struct Contents {
  std::int64_t length = 0;
  std::vector<std::pair<std::int32_t, EventRecord>> records;
};

bool StoreHolds(const Contents& contents) {
  ForgetReadAhead();
  if (FreshFileLength(kStoreChannel) != contents.length) return false;
  for (const auto& [n, record] : contents.records) {
    if (StoreRecord(n).bytes != record.bytes) return false;
  }
  return true;
}

// The two files of one swap, by the host paths they were opened under.
struct SwapFiles {
  std::string store_path;
  std::string scratch_path;
  FileIdentity scratch;
};

// Puts the scratch file under the store's name where that name is free: never over a store,
// never a link or anything but a regular file.
bool RenameScratchIntoPlace(const std::string& scratch, const std::string& store) {
  if (!HostPathInfo(scratch, false).regular) return false;
  if (HostRename(scratch, store, /*replace=*/false) != FileError::kNone) return false;
  HostSyncDirectory(DirectoryOf(store));
  return true;
}

// A scratch file that did not become the store holds nothing anyone needs: the store is still
// in place. It goes at once, so that no later repair can take it for the events.
void RemoveStaleScratch(const std::string& path, const FileIdentity& scratch) {
  if (!(HostPathInfo(path, false).identity == scratch)) return;
  if (HostRemove(path) == FileError::kNone) HostSyncDirectory(DirectoryOf(path));
}

void DropScratch() {
  const std::string path = ChannelPath(kScratchChannel);
  CloseFile(kScratchChannel);
  [[maybe_unused]] const FileError ignored = HostRemove(path);
}

// The scratch file made afresh: in DATA, or beside the file a store that is a link leads to.
void OpenScratch() {
  if (StoreIsLink()) {
    OpenRecordFileAtHostPath(kScratchChannel, HostLinkTarget(ChannelPath(kStoreChannel)) + ".new",
                             kEventRecordLength, OpenHow::kNewFile);
  } else {
    OpenRecordFile(kScratchChannel, kScratchMakingName, kEventRecordLength, OpenHow::kNewFile);
  }
}

// A store that is a link of the user's own keeps it: the file it leads to is replaced in its
// own directory, by one rename, instead of the link by DEL and REN.
Deletion SwapAtLinkTarget(std::string_view not_done) {
  const std::string target = HostLinkTarget(ChannelPath(kStoreChannel));
  const std::string scratch = ChannelPath(kScratchChannel);
  CloseFile(kStoreChannel);
  CloseFile(kScratchChannel);
  Deletion result{true, ""};
  if (target.empty() || HostRename(scratch, target, /*replace=*/true) != FileError::kNone) {
    [[maybe_unused]] const FileError ignored = HostRemove(scratch);
    result = {false,
              std::string(not_done) + ": the file DATA\\VUDO.DAT leads to could not be replaced"};
  } else {
    HostSyncDirectory(DirectoryOf(target));
  }
  OpenStore(0);
  return result;
}

// What the commands made of the two files, told from what the store holds afterwards: a command
// processor's REN may copy the file and remove the old one, which gives the new store another
// identity, or the very number the old one had.
Deletion SwapOutcome(const SwapFiles& files, std::string_view not_done, const Contents& after,
                     const Contents& before) {
  Deletion result;
  if (!HostPathInfo(files.store_path, false).identity.exists) {
    if (!(HostPathInfo(files.scratch_path, false).identity == files.scratch) ||
        !RenameScratchIntoPlace(files.scratch_path, files.store_path)) {
      // The events are in the scratch file alone, and it cannot take the store's place:
      // nothing may create an empty store beside it. The next start puts it in place.
      Fatal(RuntimeError::kPathFileAccessError, kPlace);
    }
    result = {true, "The event file was restored from DATA\\VUDO.TXT"};
  }
  OpenStore(0);
  if (result.deleted) return result;
  if (ChannelIdentity(kStoreChannel) == files.scratch || StoreHolds(after)) return {true, ""};
  if (StoreHolds(before)) {
    return {false, std::string(not_done) + ": DATA\\VUDO.DAT could not be replaced"};
  }
  return {false, std::string(not_done) + ": the command processor left another DATA\\VUDO.DAT"};
}

// The scratch file, written and still open, put in the place of the store.
Deletion PutScratchInPlace(std::string_view not_done, const Contents& after,
                           const Contents& before) {
  if (TakeRightsOfChannel(kStoreChannel, kScratchChannel) != FileError::kNone) {
    DropScratch();
    return {false,
            std::string(not_done) + ": the group and rights of DATA\\VUDO.DAT could not be kept"};
  }
  SyncFile(kScratchChannel);
  if (StoreIsLink()) return SwapAtLinkTarget(not_done);
  if (!RenameChannelFile(kScratchChannel, kScratchName)) {
    DropScratch();
    Fatal(RuntimeError::kPathFileAccessError, kPlace);
  }
  const SwapFiles files{ChannelPath(kStoreChannel), ChannelPath(kScratchChannel),
                        ChannelIdentity(kScratchChannel)};
  bool swapped = false;
  {
    const LocksLentToChildren lent;
    swapped = SwapStoreFiles();
  }
  Deletion result;
  if (swapped) {
    result = SwapOutcome(files, not_done, after, before);
  } else {
    OpenStore(0);
  }
  if (!result.deleted) RemoveStaleScratch(files.scratch_path, files.scratch);
  return result;
}

// The run lock and the store lock of a swap, or the line that says why they were not had.
struct SwapLocks {
  std::optional<StoreLock> run;
  std::optional<StoreLock> store;
  std::string refused;

  explicit SwapLocks(std::string_view not_done) {
    run.emplace(LockRange::kRun, LockKind::kExclusive, kRunBusy, OnEsc::kGiveUp);
    if (!run->held()) {
      refused =
          run->gave_up() ? std::string(not_done) + ": a run of the events goes on" : run->refusal();
      return;
    }
    store.emplace(LockRange::kStore, LockKind::kExclusive, kWriterBusy, OnEsc::kGiveUp);
    if (!store->held()) {
      refused = store->gave_up() ? std::string(not_done) + ": the event file stayed busy"
                                 : store->refusal();
    }
  }
};

// The records around d copied into the freshly made scratch file.
void CopyAllBut(std::int16_t d, std::int32_t last) {
  CopyRecords(kStoreChannel, 1, d - 1, kScratchChannel, 1);
  CopyRecords(kStoreChannel, d + 1, last - d, kScratchChannel, d);
  // The copy goes through CurrentEvent: it ends holding the last record copied.
  if (last > 1) GetRecord(kScratchChannel, last - 1, CurrentEvent().bytes);
}

Deletion Compact(std::int16_t d) {
  if (d < 1 || static_cast<float>(d) > EventCount()) return {false, ""};
  const SwapLocks locks(kNotDeleted);
  if (!locks.refused.empty()) return {false, locks.refused};
  RecountStore();
  if (static_cast<float>(d) > EventCount() || !ShownEventIsCurrent(d)) {
    return {false, "The event was not deleted: another session changed it since it was shown"};
  }
  const std::int32_t last = RecordsToCopy(EventCount());
  const Contents before{FreshFileLength(kStoreChannel), {{d, StoreRecord(d)}}};
  Contents after;
  if (d > 1) after.records.emplace_back(d - 1, StoreRecord(d - 1));
  if (d < last) after.records.emplace_back(d, StoreRecord(d + 1));
  OpenScratch();
  CopyAllBut(d, last);
  after.length = FileLength(kScratchChannel);
  Deletion result = PutScratchInPlace(kNotDeleted, after, before);
  if (result.deleted) NoteStoreChanged(StoreChange::kDeleted);
  return result;
}

// Some records of a sequence, for telling it from another.
std::vector<std::pair<std::int32_t, EventRecord>> Probes(std::span<const EventRecord> records) {
  std::vector<std::pair<std::int32_t, EventRecord>> probes;
  const auto n = static_cast<std::int32_t>(records.size());
  for (const std::int32_t at : {1, n / 2 + 1, n}) {
    if (at >= 1 && at <= n && (probes.empty() || probes.back().first != at)) {
      probes.emplace_back(at, records[static_cast<std::size_t>(at - 1)]);
    }
  }
  return probes;
}

Deletion Replace(std::span<const EventRecord> records) {
  const SwapLocks locks(kNotReplaced);
  if (!locks.refused.empty()) return {false, locks.refused};
  RecountStore();
  const auto old_records =
      static_cast<std::int32_t>(FreshFileLength(kStoreChannel) / kEventRecordLength);
  std::vector<EventRecord> old_probes;
  for (std::int32_t n = 1; n <= old_records; n += std::max(1, old_records - 1)) {
    old_probes.push_back(StoreRecord(n));
  }
  Contents before{FreshFileLength(kStoreChannel), {}};
  for (std::size_t i = 0; i < old_probes.size(); ++i) {
    before.records.emplace_back(i == 0 ? 1 : old_records, old_probes[i]);
  }
  OpenScratch();
  // The records lie back to back, as the file holds them: one write.
  static_assert(sizeof(EventRecord) == kEventRecordLength);
  PutRecords(kScratchChannel, 1,
             {reinterpret_cast<const std::uint8_t*>(records.data()),
              records.size() * sizeof(EventRecord)});
  const Contents after{static_cast<std::int64_t>(records.size()) * kEventRecordLength,
                       Probes(records)};
  Deletion result = PutScratchInPlace(kNotReplaced, after, before);
  if (result.deleted) NoteStoreChanged(StoreChange::kChanged);
  return result;
}

}  // namespace

Deletion CompactStore(std::int16_t d) {
  Deletion result = Compact(d);
  if (!result.note.empty()) PrintLine(result.note);
  return result;
}

Deletion ReplaceStoreRecords(std::span<const EventRecord> records) {
  Deletion result = Replace(records);
  if (!result.note.empty()) PrintLine(result.note);
  return result;
}

bool SwapStoreFiles() {
  CloseFile(kStoreChannel);
  if (IsOpen(kScratchChannel)) SyncFile(kScratchChannel);
  CloseFile(kScratchChannel);

  const SavedDirectory caller;
  const EntryIdentity data = IdentifyEntry(kDataDirectory);
  RunCommand("CD DATA");
  if (!(IdentifyEntry(".") == data)) {
    // DEL and REN would act on whatever directory this is.
    caller.Restore();
    PrintLine("The event was not deleted: DATA could not be entered");
    return false;
  }
  RunCommand("DEL VUDO.DAT");
  RunCommand("REN VUDO.TXT VUDO.DAT");
  RunCommand("CD..");
  // "CD.." from a DATA that is a link leads to the parent of its target.
  caller.Restore();
  SyncDirectory(kDataDirectory);
  return true;
}

bool RecoverInterruptedSwap() {
  if (IsOpen(kScratchChannel)) return false;
  // The very name the store will be opened by: a twin in another case counts as the store.
  const std::string store = ResolveDosPath(kStoreName);
  if (HostPathInfo(store, false).identity.exists) return false;
  return RenameScratchIntoPlace(ResolveDosPath(kScratchName), store);
}

bool ScratchFileStranded() {
  return !HostPathInfo(ResolveDosPath(kStoreName), false).identity.exists &&
         HostPathInfo(ResolveDosPath(kScratchName), false).regular;
}

}  // namespace cuebatch
