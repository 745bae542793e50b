// The event store: DATA\VUDO.DAT, one 234-byte record per event on channel 1, counted by its
// length alone. CurrentEvent is the one record buffer every part of the program shares.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "store/event_record.h"

namespace cuebatch {

inline constexpr int kStoreChannel = 1;
inline constexpr int kScratchChannel = 2;
inline constexpr const char* kStoreName = "DATA\\VUDO.DAT";
inline constexpr const char* kScratchName = "DATA\\VUDO.TXT";
// The data model numbers records with 16-bit integers: a longer file is counted as this many,
// and the records behind them are kept but not shown or run.
inline constexpr float kMaxEventCount = 32767;

// What the screens say of a write the store did not make.
inline constexpr const char* kStoreFullNote = "The event file is full: 32767 events";
inline constexpr const char* kChangedElsewhereNote =
    "Another session changed this event since it was shown: nothing was written";
inline constexpr const char* kWaitGivenUpNote = "The wait was given up: nothing was written";

// What became of a write: made, or not, and then the one line that says why.
struct StoreWrite {
  bool written = false;
  std::string note;
  explicit operator bool() const { return written; }
};

EventRecord& CurrentEvent();
// The number of records, a whole number held as a single.
float EventCount();
// Set by compaction and by OpenStore (and the store's own recounts under its lock).
void SetEventCount(float count);

// Whether ReadEvent(n) needs no lock now: the record is in what was read of the file since the
// last command, or, in a run, in what was read before it while the store is unchanged since.
bool EventReadyWithoutLock(std::int16_t n);
// Mode 0: open the store (a missing file is created empty) and count it; mode 1: close it, then
// the same; any other mode: nothing.
void OpenStore(std::int16_t mode);
// Opens the store to read it only, as a dry run does: nothing is made, repaired or written. A
// missing store holds no events; a missing lock file leaves the reading unlocked. A missing DATA
// directory is the same fatal error as for OpenStore.
void OpenStoreToRead();
// Record n into CurrentEvent, as fresh as the file; bytes past the end of the file read as zero.
// What was read is remembered as the record shown, which a later rewrite checks against.
void ReadEvent(std::int16_t n);
// CurrentEvent as record n, lengthening the file when n lies at or beyond its end, on the disk
// before it returns. A number outside 1 ... 32767 is the fatal "Bad record number".
void WriteEvent(std::int32_t n);
// CurrentEvent after the last record the file really holds now (another process may have
// added some since the count was taken), on the disk before it returns. Not written when the
// store is full (32767 records), when the event file cannot be locked, or when the wait for it
// was given up.
StoreWrite AppendEvent();
// Records after the last record the file really holds now, all in one write under the lock, on
// the disk before it returns; first is set to the number the first of them got. Not written when
// they would take the store past 32767 records, nor for the other reasons AppendEvent gives.
StoreWrite AppendEvents(std::span<const EventRecord> records, std::int32_t* first);
// CurrentEvent as record n, but only while record n is still what the last read of it gave: not
// written when another process changed or moved it since, nor for the reasons AppendEvent gives.
StoreWrite RewriteShownEvent(std::int32_t n);
// Whether record n is still on file as the last read of it gave, the store followed where
// another process replaced it (the check before a change that is not a write, the Test
// screen's run).
bool ShownEventStillOnFile(std::int32_t n);
// Whether record n of the file is still the record last read as n (call under the store lock).
bool ShownEventIsCurrent(std::int32_t n);
// The count taken again from the file as it is now, following a store another process replaced.
void RecountStore();
// For a run of the events (and a listing), once it holds its run lock: the store under its name
// now, reopened and counted when another process replaced it. The records a run reads follow a
// replaced store the same way, but never a store missing for the moment.
void FollowStoreForRun();
// The store is a link (to a file of this user's own), and where it leads.
bool StoreIsLink();
// Every record the file holds now, handed to each in file order, all read under one lock, until
// each returns false: the records past the 32767th too, counted by the same rule (a trailing
// part of a record reads as zeros past its end). Returns how many the file holds.
std::int32_t ReadEachEvent(const std::function<bool(const EventRecord&)>& each);
// Whether the store is open for writing (it may be a file this user may only read).
bool StoreWritable();
// Every text field blank, Active 0.
void ClearEvent();

}  // namespace cuebatch
