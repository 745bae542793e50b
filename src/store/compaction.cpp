// A deletion holds the run lock and the store lock exclusively from the first record copied to
// the reopening of the new store, so no other process ever finds the store missing or half
// swapped. The scratch file is the only copy of the events from the moment "DEL VUDO.DAT" has
// run until "REN VUDO.TXT VUDO.DAT" has: so it is made afresh (never written through whatever
// stood under its name), forced to the disk before the commands run, and a rename that did not
// happen is done by the program, without ever replacing a store.
#include "store/compaction.h"

#include <functional>
#include <string>
#include <string_view>

#include "platform/command_processor.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/dos_path.h"
#include "platform/program.h"
#include "platform/record_file.h"
#include "platform/text.h"
#include "store/event_record.h"
#include "store/event_store.h"
#include "store/store_lock.h"

namespace cuebatch {
namespace {

constexpr std::string_view kPlace = "COMPACT";
constexpr std::string_view kRunBusy = "a run of the events to end";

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

// The two files of one swap, by the host paths they were opened under.
struct SwapFiles {
  std::string store_path;
  std::string scratch_path;
  FileIdentity old_store;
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

// What a replacement of the store says when it did not happen ("The event was not deleted"),
// followed by why.
std::string NotDone(std::string_view not_done, std::string_view why) {
  return std::string(not_done) + ": " + std::string(why);
}

// What the commands made of the two files.
StoreReplacement SwapOutcome(const SwapFiles& files, std::string_view not_done) {
  const HostFileInfo now = HostPathInfo(files.store_path, false);
  if (now.identity == files.scratch) return {true, ""};
  if (!now.identity.exists) {
    if (HostPathInfo(files.scratch_path, false).identity == files.scratch &&
        RenameScratchIntoPlace(files.scratch_path, files.store_path)) {
      return {true, "The event file was restored from DATA\\VUDO.TXT"};
    }
    // The events are in the scratch file alone, and it cannot take the store's place: nothing
    // may create an empty store beside it. The next start puts it in place.
    Fatal(RuntimeError::kPathFileAccessError, kPlace);
  }
  if (now.identity == files.old_store) {
    return {false, NotDone(not_done, "DATA\\VUDO.DAT could not be replaced")};
  }
  return {false, NotDone(not_done, "the command processor left another DATA\\VUDO.DAT")};
}

// The swap of SwapStoreFiles; false, and said on the screen, when DATA could not be entered.
bool SwapFilesFor(std::string_view not_done) {
  CloseFile(kStoreChannel);
  if (IsOpen(kScratchChannel)) SyncFile(kScratchChannel);
  CloseFile(kScratchChannel);

  const SavedDirectory caller;
  const EntryIdentity data = IdentifyEntry(kDataDirectory);
  RunCommand("CD DATA");
  if (!(IdentifyEntry(".") == data)) {
    // DEL and REN would act on whatever directory this is.
    caller.Restore();
    PrintLine(NotDone(not_done, "DATA could not be entered"));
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

// One replacement of the store by a freshly made scratch file: what it says when it did not
// happen, the check made under the locks once the store is counted afresh ("" to go on, else
// the note of why not), and the records it writes into the scratch file.
struct Replacement {
  std::string_view not_done;
  std::function<std::string()> refusal;
  std::function<void()> fill;
};

StoreReplacement Replace(const Replacement& replacement) {
  const std::string_view not_done = replacement.not_done;
  const StoreLock run(LockRange::kRun, LockKind::kExclusive, kRunBusy, /*can_give_up=*/true);
  if (!run.held()) return {false, NotDone(not_done, "a run of the events goes on")};
  const StoreLock store(LockRange::kStore, LockKind::kExclusive, kWriterBusy, true);
  if (!store.held()) return {false, NotDone(not_done, "the event file stayed busy")};
  RecountStore();
  if (std::string refused = replacement.refusal(); !refused.empty()) return {false, refused};
  OpenRecordFile(kScratchChannel, kScratchName, kEventRecordLength, OpenHow::kNewFile);
  // On the disk before the swap begins: SwapFilesFor syncs it.
  replacement.fill();
  const SwapFiles files{ChannelPath(kStoreChannel), ChannelPath(kScratchChannel),
                        ChannelIdentity(kStoreChannel), ChannelIdentity(kScratchChannel)};
  const StoreReplacement result =
      SwapFilesFor(not_done) ? SwapOutcome(files, not_done) : StoreReplacement{};
  OpenStore(0);
  return result;
}

// The records around d copied into the scratch file.
void CopyAllBut(std::int16_t d, std::int32_t last) {
  CopyRecords(kStoreChannel, 1, d - 1, kScratchChannel, 1);
  CopyRecords(kStoreChannel, d + 1, last - d, kScratchChannel, d);
  // The copy goes through CurrentEvent: it ends holding the last record copied.
  if (last > 1) GetRecord(kScratchChannel, last - 1, CurrentEvent().bytes);
}

constexpr std::string_view kNotDeleted = "The event was not deleted";

Deletion Compact(std::int16_t d) {
  if (d < 1 || static_cast<float>(d) > EventCount()) return {false, ""};
  const StoreReplacement result = Replace({
      .not_done = kNotDeleted,
      .refusal =
          [d] {
            if (static_cast<float>(d) <= EventCount() && ShownEventIsCurrent(d)) {
              return std::string();
            }
            return NotDone(kNotDeleted, "another session changed it since it was shown");
          },
      .fill = [d] { CopyAllBut(d, RecordsToCopy(EventCount())); },
  });
  return {result.replaced, result.note};
}

}  // namespace

Deletion CompactStore(std::int16_t d) {
  Deletion result = Compact(d);
  if (!result.note.empty()) PrintLine(result.note);
  return result;
}

StoreReplacement ReplaceStoreWith(std::span<const EventRecord> records) {
  StoreReplacement result = Replace({
      .not_done = "The events were not imported",
      .refusal = [] { return std::string(); },
      .fill =
          [records] {
            // The records lie back to back, as the file holds them.
            static_assert(sizeof(EventRecord) == kEventRecordLength);
            PutRecords(kScratchChannel, 1,
                       {reinterpret_cast<const std::uint8_t*>(records.data()),
                        records.size() * sizeof(EventRecord)});
          },
  });
  if (!result.note.empty()) PrintLine(result.note);
  return result;
}

bool SwapStoreFiles() {
  return SwapFilesFor(kNotDeleted);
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
