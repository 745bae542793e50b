// Removing an event: the store is rewritten without it, through the scratch file DATA\VUDO.TXT,
// which then takes the store's name.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "store/event_record.h"

namespace cuebatch {

inline constexpr const char* kDataDirectory = "DATA";

// What became of a deletion, and the one line the screen says of it ("" for nothing).
struct Deletion {
  bool deleted = false;
  std::string note;
};

// Deletes record d (1 ... EventCount), provided the file still holds at d the record last read
// as d; any other number changes nothing. Waits for a run of the events to end (Esc gives up).
// The screen is told, in one line, of a deletion that did not happen and of a repair the program
// made. On return the store is open again on channel 1 and EventCount counts the file.
Deletion CompactStore(std::int16_t d);
// What became of putting other records in the place of the store, and the one line the screen
// says of it ("" for nothing).
struct StoreReplacement {
  bool replaced = false;
  std::string note;
};

// Makes the store hold exactly these records, all at once, as a deletion puts its copy in the
// store's place: written into a freshly made scratch file, on the disk, then swapped in by the
// command processor, under the same locks and after the same wait for runs (Esc gives up). The
// screen is told, in one line, of a replacement that did not happen and of a repair the program
// made. On return the store is open again on channel 1 and EventCount counts the file.
StoreReplacement ReplaceStoreWith(std::span<const EventRecord> records);
// Closes channels 1 and 2 and has the command processor put the scratch file in the place of
// the store. False, and said on the screen, when DATA could not be entered (nothing was deleted
// or renamed then).
bool SwapStoreFiles();

// A swap cut short after the store was deleted leaves only the scratch file: it is put in the
// store's place, never over a store. True when that was done.
bool RecoverInterruptedSwap();
// The store is missing and its events lie in the scratch file alone.
bool ScratchFileStranded();

}  // namespace cuebatch
