// Coordination of the processes that share one event file. The lock file DATA\VUDO.LCK stands
// beside the store and outlives the swap of its files; two byte ranges of it are locked:
// - the store range: shared while a record is read, exclusive while the store is written, and
//   exclusive across a whole deletion, so that no process ever finds the store missing;
// - the run range: shared by a run of the active events from its first record to its last,
//   exclusive for a deletion, which renumbers the records a run walks through; a deletion that
//   waits for runs keeps new ones from starting meanwhile.
// Where the lock file cannot be made (a DATA this user may only read) nothing can be written
// either, and reading goes on unlocked.
#pragma once

#include <string_view>

namespace cuebatch {

inline constexpr const char* kLockName = "DATA\\VUDO.LCK";

enum class LockRange { kStore, kRun };
enum class LockKind { kShared, kExclusive };

// What a wait for the store lock waits for, in the line that says so.
inline constexpr std::string_view kWriterBusy = "another Cuebatch to finish writing the event file";

// Exit code of a program that gave up waiting for another process (no terminal, 30 seconds).
inline constexpr int kGaveUpWaitingExitCode = 4;

// One lock, held from construction to destruction. Locks of this process nest: a range held
// already in a strong enough kind is not locked again. A wait of more than half a second shows
// one line saying what it waits for; with nobody at the keyboard a wait gives up after 30
// seconds, ending the program with kGaveUpWaitingExitCode and nothing changed.
class StoreLock {
 public:
  // waiting_for completes "Waiting for ...". With can_give_up, Esc at the keyboard ends the wait
  // without the lock (held() is then false).
  StoreLock(LockRange range, LockKind kind, std::string_view waiting_for, bool can_give_up = false);
  ~StoreLock();
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

  bool held() const { return held_; }

 private:
  LockRange range_;
  bool held_ = false;
};

// Whether this process holds the range already (in any kind).
bool StoreLockHeld(LockRange range);
// Whether this process can lock at all (the lock file could be made and opened for writing).
bool CanLockForWriting();

}  // namespace cuebatch
