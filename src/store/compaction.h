// Removing an event: the store is rewritten without it, through the scratch file DATA\VUDO.TXT,
// which then takes the store's name.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "store/event_record.h"

namespace cuebatch {

inline constexpr const char* kDataDirectory = "DATA";
// The scratch file is written under this name and takes the name VUDO.TXT only once it is whole
// and on the disk, so that a VUDO.TXT is never a part of a copy.
inline constexpr const char* kScratchMakingName = "DATA\\VUDO.NEW";

// What became of a deletion (or of a replacement of the store), and the one line the screen
// says of it ("" for nothing).
struct Deletion {
  bool deleted = false;
  std::string note;
};

// Deletes record d (1 ... EventCount), provided the file still holds at d the record last read
// as d; any other number changes nothing. Waits for a run of the events to end (Esc gives up).
// The screen is told, in one line, of a deletion that did not happen and of a repair the program
// made. On return the store is open again on channel 1 and EventCount counts the file.
Deletion CompactStore(std::int16_t d);
// Puts the given records in the place of the store, with every guarantee of a deletion: both
// locks held, the scratch file made afresh with the store's group and rights and on the disk
// before the swap through the command processor, the outcome judged from what the store then
// holds, and a scratch file left stale removed. deleted tells whether the store was replaced;
// the note (printed, as CompactStore prints its own) says why not.
Deletion ReplaceStoreRecords(std::span<const EventRecord> records);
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
