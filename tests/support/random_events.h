// Event records for property tests: random stores with odd Active values, every byte value, full
// and empty fields and leading blanks; and the character sets of the C and Latin-1 locales made
// by hand, to check the host's own against and to test the text form without a host.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "platform/character_set.h"
#include "store/event_record.h"

namespace cuebatch::testing {

// count records, each field of a shape the generator picks: blank, full to its width, a random
// length, leading blanks, bytes of any value (0x00 to 0xFF) or of the code page's upper half.
std::vector<EventRecord> RandomEvents(std::mt19937& random, int count);
// Two records whose text fields hold, between them, every byte value once.
std::vector<EventRecord> EveryByteEvents();
// The store file of records, and the records of a store file (whole records only).
std::string StoreOf(const std::vector<EventRecord>& records);
std::vector<EventRecord> RecordsOf(const std::string& store);

// ISO-8859-1: a code page 437 character is the byte of its code point where that is below 256.
CharacterSet Latin1CharacterSet();
// ASCII, as the C locale names it: the code page's lower half alone.
CharacterSet AsciiCharacterSet();

}  // namespace cuebatch::testing
