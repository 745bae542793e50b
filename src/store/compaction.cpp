// The scratch file is the only copy of the events from the moment "DEL VUDO.DAT" has run until
// "REN VUDO.TXT VUDO.DAT" has: so it is forced to the disk before the commands run, a rename that
// did not happen is done by the program, and the deletion and renaming only run once the working
// directory is known to be DATA.
#include "store/compaction.h"

#include "platform/command_processor.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/record_file.h"
#include "platform/text.h"
#include "store/event_record.h"
#include "store/event_store.h"

namespace cuebatch {
namespace {

// How many records the copy goes through. EventCount stops at 32767; the records a longer file
// holds behind them are copied as well, counted by the same rule, so that a deletion never drops
// them.
std::int32_t RecordsToCopy(float count) {
  if (count < kMaxEventCount) return static_cast<std::int32_t>(count);
  return ToInt32(static_cast<double>(FileLength(kStoreChannel)) / kEventRecordLength);
}

}  // namespace

void CompactStore(std::int16_t d) {
  const float count = EventCount();
  if (d < 1 || static_cast<float>(d) > count) return;
  const std::int32_t last = RecordsToCopy(count);
  OpenRecordFile(kScratchChannel, kScratchName, kEventRecordLength);
  // A scratch file left by an interrupted compaction must not lend its records to the new store.
  TruncateFile(kScratchChannel);
  for (std::int32_t i = 1; i <= last; ++i) {
    if (i == d) continue;
    GetRecord(kStoreChannel, i, CurrentEvent().bytes);
    PutRecord(kScratchChannel, i < d ? i : i - 1, CurrentEvent().bytes);
  }
  SwapStoreFiles();
  OpenStore(0);
}

void SwapStoreFiles() {
  CloseFile(kStoreChannel);
  if (IsOpen(kScratchChannel)) SyncFile(kScratchChannel);
  CloseFile(kScratchChannel);

  const SavedDirectory caller;
  const EntryIdentity data = IdentifyEntry(kDataDirectory);
  RunCommand("CD DATA");
  if (!(IdentifyEntry(".") == data)) {
    // DEL and REN would act on whatever directory this is.
    caller.Restore();
    PrintLine("DATA could not be entered: the event file was left as it was");
    return;
  }
  RunCommand("DEL VUDO.DAT");
  RunCommand("REN VUDO.TXT VUDO.DAT");
  RunCommand("CD..");
  // "CD.." from a DATA that is a link leads to the parent of its target.
  caller.Restore();
  SyncDirectory(kDataDirectory);
  if (RecoverInterruptedSwap()) PrintLine("The event file was restored from DATA\\VUDO.TXT");
}

bool RecoverInterruptedSwap() {
  if (IsOpen(kScratchChannel) || EntryExists(kStoreName) || !IsRegularFile(kScratchName)) {
    return false;
  }
  return RenameDurably(kScratchName, kStoreName);
}

}  // namespace cuebatch
