// The event store: DATA\VUDO.DAT, one 234-byte record per event on channel 1, counted by its
// length alone. CurrentEvent is the one record buffer every part of the program shares.
#pragma once

#include <cstdint>

#include "store/event_record.h"

namespace cuebatch {

inline constexpr int kStoreChannel = 1;
inline constexpr int kScratchChannel = 2;
inline constexpr const char* kStoreName = "DATA\\VUDO.DAT";
inline constexpr const char* kScratchName = "DATA\\VUDO.TXT";
// The data model numbers records with 16-bit integers: a longer file is counted as this many,
// and the records behind them are kept but not shown or run.
inline constexpr float kMaxEventCount = 32767;

EventRecord& CurrentEvent();
// The number of records, a whole number held as a single.
float EventCount();
// Set by compaction and by OpenStore; nothing else changes the count.
void SetEventCount(float count);

// Mode 0: open the store (a missing file is created empty) and count it; mode 1: close it, then
// the same; any other mode: nothing.
void OpenStore(std::int16_t mode);
// Record n into CurrentEvent; bytes past the end of the file read as zero.
void ReadEvent(std::int16_t n);
// CurrentEvent as record n, lengthening the file when n lies at or beyond its end. A number
// outside 1 ... 32767 is the fatal "Bad record number".
void WriteEvent(std::int32_t n);
// Every text field blank, Active 0.
void ClearEvent();

// Back to the start state (tests).
void ResetStore();

}  // namespace cuebatch
