// Coordination of the processes that share one event file. The lock file DATA\VUDO.LCK stands
// beside the store and outlives the swap of its files; byte ranges of it are locked:
// - the store range: shared while a record is read, exclusive while the store is written, and
//   exclusive across a whole deletion, so that no process ever finds the store missing;
// - the run range: shared by a run of the active events (and a listing of them) from its first
//   record to its last, exclusive for a deletion, which renumbers the records a run walks
//   through;
// - two turnstiles, one for each range: a writer that waits holds its range's turnstile, and a
//   reader passes it before it reads, so that readers coming after a waiting writer wait behind
//   it instead of keeping it waiting for ever.
// The lock file is used by its exact name, read-write, and checked to be the file under that
// name whenever a lock is first taken. Where no lock can be had (no lock file can be made or
// opened for writing, or the file system refuses locks), nothing is written: the write is
// refused and says why, while reading goes on unlocked.
#pragma once

#include <string>
#include <string_view>

namespace cuebatch {

enum class LockRange { kStore, kRun };
enum class LockKind { kShared, kExclusive };

// What a wait for the store lock waits for, in the line that says so.
inline constexpr std::string_view kWriterBusy = "another Cuebatch to finish writing the event file";
inline constexpr const char* kLockFileName = "DATA\\VUDO.LCK";

// Exit codes of a program that gave up waiting for another process (no terminal, 30 seconds):
// nothing changed, so that the same command may simply be tried again; or only after this
// program had written some changes, which a second try would make twice.
inline constexpr int kGaveUpWaitingExitCode = 4;
inline constexpr int kGaveUpAfterChangesExitCode = 3;

// What Esc does to a wait on a screen.
enum class OnEsc {
  kGiveUp,       // the lock is not taken: held() is false and gave_up() true
  kLeaveScreen,  // WaitGivenUp is thrown, for the setup menu to catch
};

// Thrown when the person at the keyboard gave up a wait that leaves the screen.
struct WaitGivenUp {};

// One lock, held from construction to destruction. Locks of this process nest: a range held
// already in a strong enough kind is not locked again. A wait of more than half a second shows
// one line saying what it waits for. On a screen, Esc gives the wait up, and every other key
// typed meanwhile is kept for the screen to read afterwards, in order; with nobody at the
// keyboard a wait gives up after 30 seconds, ending the program with one of the exit codes
// above.
class StoreLock {
 public:
  // waiting_for completes "Waiting for ...".
  StoreLock(LockRange range, LockKind kind, std::string_view waiting_for,
            OnEsc on_esc = OnEsc::kLeaveScreen);
  ~StoreLock();
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

  // Locked; or, for a shared lock where nothing can be locked, free to read unlocked.
  bool held() const { return held_; }
  bool gave_up() const { return gave_up_; }
  // Why an exclusive lock cannot be had, as the line that refuses the write ("" otherwise).
  const std::string& refusal() const { return refusal_; }

 private:
  LockRange range_;
  bool held_ = false;
  bool gave_up_ = false;
  std::string refusal_;
};

// From now on a missing lock file is not made (a dry run makes nothing): locks are then not
// taken, as where DATA may only be read.
void LockOnlyWhereLockFileExists();
// Whether this process holds the range already (in any kind).
bool StoreLockHeld(LockRange range);
// Waits on screens read the keyboard (Esc gives them up); elsewhere no key is read.
void AnswerKeysDuringWaits(bool answer);

// What this process has written to the store, so that a give-up can say so.
enum class StoreChange { kAdded, kChanged, kDeleted };
void NoteStoreChanged(StoreChange change);

// While it lives, the programs the command processor starts hold this process's locks with it:
// a deletion's DEL and REN keep the store locked until they end, also if this program is killed
// meanwhile.
class LocksLentToChildren {
 public:
  LocksLentToChildren();
  ~LocksLentToChildren();
  LocksLentToChildren(const LocksLentToChildren&) = delete;
  LocksLentToChildren& operator=(const LocksLentToChildren&) = delete;
};

}  // namespace cuebatch
