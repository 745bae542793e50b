// Removing an event: the store is rewritten without it, through the scratch file DATA\VUDO.TXT,
// which then takes the store's name.
#pragma once

#include <cstdint>

namespace cuebatch {

inline constexpr const char* kDataDirectory = "DATA";

// Deletes record d (1 ... EventCount); any other number changes nothing. On return the store is
// open again on channel 1 and EventCount counts the new file.
void CompactStore(std::int16_t d);
// Closes channels 1 and 2 and puts the scratch file in the place of the store.
void SwapStoreFiles();

// A swap cut short after the store was deleted leaves only the scratch file: it is put in the
// store's place. True when that was done.
bool RecoverInterruptedSwap();

}  // namespace cuebatch
