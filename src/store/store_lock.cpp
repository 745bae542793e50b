#include "store/store_lock.h"

#include <array>
#include <optional>
#include <string>

#include "host/host.h"
#include "host/host_files.h"
#include "platform/console/console.h"
#include "platform/files/dos_path.h"
#include "platform/files/host_paths.h"
#include "platform/keyboard/keyboard.h"
#include "platform/machine.h"
#include "platform/program_end.h"

namespace cuebatch {
namespace {

constexpr int kStepMilliseconds = 10;
constexpr int kShowAfterMilliseconds = 500;
constexpr int kGiveUpMilliseconds = 30'000;
constexpr char kEsc = 27;
// How often the lock file may turn out to have been replaced under one taking of a lock before
// the program stops following it.
constexpr int kReopenings = 10;

struct HeldRange {
  int depth = 0;
  LockKind kind = LockKind::kShared;
  bool locked = false;  // false: read unlocked, where nothing can be locked
};

struct LockState {
  LockState() = default;
  LockState(const LockState&) = delete;
  LockState& operator=(const LockState&) = delete;
  ~LockState() { HostClose(file); }

  bool tried = false;
  bool may_make = true;
  HostFile file = kNoHostFile;
  bool writable = false;
  bool refused_by_file_system = false;
  std::string data;  // DATA and the lock file in it, absolute: a run changes the working
  std::string path;  // directory
  FileIdentity identity;
  // Completes "DATA\VUDO.LCK ..." when the file cannot be locked for writing.
  std::string why_not;
  std::array<HeldRange, 2> ranges{};
  bool answer_keys = false;
  int added = 0;
  int changed = 0;
  int deleted = 0;
};

LockState& State() {
  return TheMachine().Get<LockState>();
}

HeldRange& Held(LockState& state, LockRange range) {
  return state.ranges[static_cast<std::size_t>(range)];
}

std::int64_t ByteOf(LockRange range) {
  return range == LockRange::kStore ? 0 : 1;
}

// A writer waiting for a range holds its turnstile, and a reader passes it before it starts, so
// that readers one after another cannot keep a writer waiting for ever.
std::int64_t TurnstileOf(LockRange range) {
  return range == LockRange::kStore ? 3 : 2;
}

std::string WhyNotOpened(const std::string& path) {
  const HostFileInfo info = HostPathInfo(path, false);
  if (info.link) return "is a link";
  if (!info.identity.exists) return "cannot be made";
  if (!info.regular) return "is not a regular file";
  return "cannot be opened";
}

// The lock file is DATA's VUDO.LCK under exactly that name: a twin in another case is some
// other file.
void OpenLockFile(LockState& state) {
  state.tried = true;
  if (state.data.empty()) state.data = AbsoluteHostPath(ResolveDosPath("DATA"));
  state.path = JoinHostPath(state.data, "VUDO.LCK");
  // Where nothing may be made (a dry run), a missing lock file leaves the reading unlocked.
  if (!state.may_make && !HostPathInfo(state.path, false).identity.exists) {
    state.why_not = "does not exist";
    return;
  }
  const HostOpened opened = HostOpenLockFile(state.path, state.data);
  state.file = opened.file;
  state.writable = opened.file != kNoHostFile && opened.access == HostAccess::kReadWrite;
  state.identity = opened.file != kNoHostFile ? HostInfo(opened.file).identity : FileIdentity{};
  state.why_not = opened.file == kNoHostFile ? WhyNotOpened(state.path)
                  : state.writable           ? ""
                                             : "is not writable for this user";
}

LockState& OpenedState() {
  LockState& state = State();
  if (!state.tried) OpenLockFile(state);
  return state;
}

void Reopen(LockState& state) {
  HostClose(state.file);
  state.file = kNoHostFile;
  state.refused_by_file_system = false;
  OpenLockFile(state);
}

bool Usable(const LockState& state, bool exclusive) {
  return state.file != kNoHostFile && !state.refused_by_file_system &&
         (!exclusive || state.writable);
}

std::string Refusal(const LockState& state) {
  return std::string("The event file cannot be locked: ") + kLockFileName + " " +
         (state.refused_by_file_system ? "is on a file system that refuses locks" : state.why_not) +
         ": nothing was written";
}

std::string Counted(int n, const char* what) {
  return std::to_string(n) + (n == 1 ? " event " : " events ") + what;
}

// What this process wrote before, for the give-up: "" when nothing.
std::string ChangesMade(const LockState& state) {
  std::string text;
  const auto add = [&text](int n, const char* what) {
    if (n == 0) return;
    if (!text.empty()) text += ", ";
    text += Counted(n, what);
  };
  add(state.added, "added");
  add(state.changed, "changed");
  add(state.deleted, "deleted");
  return text;
}

[[noreturn]] void GiveUp(std::string_view waiting_for) {
  const std::string head =
      "Gave up after 30 seconds of waiting for " + std::string(waiting_for) + ": ";
  const std::string changes = ChangesMade(State());
  if (changes.empty()) {
    PrintLine(head + "nothing was changed");
    EndProgramWithCode(kGaveUpWaitingExitCode);
  }
  PrintLine(head + "nothing more was changed; written before the wait: " + changes);
  EndProgramWithCode(kGaveUpAfterChangesExitCode);
}

// The bottom row, kept so that a waiting line can be taken away again.
class BottomRow {
 public:
  BottomRow() {
    const ConsoleModel& console = Console();
    for (int column = 1; column <= kScreenColumns; ++column) {
      cells_[static_cast<std::size_t>(column - 1)] = console.At(kScreenRows, column);
    }
    row_ = console.CursorRow();
    column_ = console.CursorColumn();
    fg_ = console.Foreground();
    bg_ = console.Background();
  }
  void Restore() const {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = cells_[static_cast<std::size_t>(column - 1)];
      Locate(kScreenRows, column);
      SetColor(cell.fg, cell.bg);
      PrintText(std::string(1, static_cast<char>(cell.ch)));
    }
    Locate(row_, column_);
    SetColor(fg_, bg_);
  }

 private:
  std::array<Cell, kScreenColumns> cells_{};
  int row_ = 1;
  int column_ = 1;
  int fg_ = 7;
  int bg_ = 0;
};

void ShowWaitingLine(const std::string& line) {
  Locate(kScreenRows, 1);
  SetColor(14, 0);
  PrintText(line);
  PrintSpaces(kScreenColumns - static_cast<int>(line.size()));
}

enum class Got { kLocked, kRefused, kGaveUp };

// One wait, over every byte a lock takes: a person sees what it waits for after half a second
// and, on a screen, may end it with Esc; a run without one gives up after a while.
class Waiter {
 public:
  explicit Waiter(std::string_view waiting_for)
      : waiting_for_(waiting_for),
        person_(TheHost().Interactive()),
        keys_(person_ && State().answer_keys) {}
  ~Waiter() {
    if (covered_) covered_->Restore();
  }
  Waiter(const Waiter&) = delete;
  Waiter& operator=(const Waiter&) = delete;

  Got Lock(HostFile file, std::int64_t offset, bool exclusive) {
    for (;;) {
      const FileError error = HostLock(file, offset, 1, exclusive);
      if (error == FileError::kNone) return Got::kLocked;
      if (error != FileError::kBusy) return Got::kRefused;
      if (!Step()) return Got::kGaveUp;
    }
  }

 private:
  // One step of the wait; false when Esc ended it.
  bool Step() {
    if (waited_ >= kShowAfterMilliseconds && !announced_) {
      announced_ = true;
      const std::string line =
          "Waiting for " + std::string(waiting_for_) + (keys_ ? "... (Esc gives up)" : "...");
      if (person_) {
        covered_.emplace();
        ShowWaitingLine(line);
      } else {
        PrintLine(line);
      }
    }
    if (!person_ && waited_ >= kGiveUpMilliseconds) GiveUp(waiting_for_);
    TheHost().Pause(kStepMilliseconds);
    // A hang-up or a signal during the wait ends the program now, not once the lock is free.
    ActOnHostEnd();
    waited_ += kStepMilliseconds;
    if (!keys_) return true;
    // The keys typed meanwhile are the screen's, read in their order once the wait is over.
    std::string key = TheHost().PollKey();
    ActOnHostEnd();
    if (key == std::string(1, kEsc)) return false;
    if (!key.empty()) KeepKeyForLater(std::move(key));
    return true;
  }

  std::string_view waiting_for_;
  bool person_;
  bool keys_;
  bool announced_ = false;
  int waited_ = 0;
  std::optional<BottomRow> covered_;
};

// Takes the byte of a range, through its turnstile where readers and writers take turns. A lock
// made stronger in place does not queue again, and a run's reads pass no turnstile: they hold
// the store only for moments between programs, which no writer waits long for.
Got TakeRange(LockState& state, Waiter& waiter, LockRange range, bool exclusive, bool stronger) {
  const bool turnstile = !stronger && !(range == LockRange::kStore && !exclusive &&
                                        Held(state, LockRange::kRun).depth > 0);
  if (turnstile) {
    const Got passed = waiter.Lock(state.file, TurnstileOf(range), exclusive);
    if (passed != Got::kLocked) return passed;
    if (!exclusive) HostUnlock(state.file, TurnstileOf(range), 1);
  }
  const Got got = waiter.Lock(state.file, ByteOf(range), exclusive);
  if (turnstile && exclusive) HostUnlock(state.file, TurnstileOf(range), 1);
  return got;
}

bool LockFileReplaced(const LockState& state) {
  return !(HostPathInfo(state.path, false).identity == state.identity);
}

void Hold(HeldRange& held, LockKind kind, bool locked) {
  held.kind = held.depth > 0 && held.kind == LockKind::kExclusive ? held.kind : kind;
  held.locked = held.locked || locked;
  ++held.depth;
}

}  // namespace

StoreLock::StoreLock(LockRange range, LockKind kind, std::string_view waiting_for, OnEsc on_esc)
    : range_(range) {
  LockState& state = OpenedState();
  HeldRange& held = Held(state, range);
  const bool exclusive = kind == LockKind::kExclusive;
  if (held.depth > 0 && (held.kind == LockKind::kExclusive || !exclusive)) {
    ++held.depth;
    held_ = true;
    return;
  }
  // Only a process that holds nothing may follow a lock file replaced under its name: what it
  // holds would be lost with the old one.
  const bool first =
      Held(state, LockRange::kStore).depth == 0 && Held(state, LockRange::kRun).depth == 0;
  Waiter waiter(waiting_for);
  for (int reopened = 0;; ++reopened) {
    if (!Usable(state, exclusive)) {
      if (exclusive) {
        refusal_ = Refusal(state);
        return;
      }
      Hold(held, kind, false);
      held_ = true;
      return;
    }
    const Got got = TakeRange(state, waiter, range, exclusive, held.depth > 0);
    if (got == Got::kRefused) {
      state.refused_by_file_system = true;
      continue;
    }
    if (got == Got::kGaveUp) {
      gave_up_ = true;
      if (on_esc == OnEsc::kLeaveScreen) throw WaitGivenUp{};
      return;
    }
    if (first && reopened < kReopenings && LockFileReplaced(state)) {
      // Removed, or renamed over, since it was opened: the lock taken is on a file other
      // processes no longer find.
      Reopen(state);
      continue;
    }
    Hold(held, kind, true);
    held_ = true;
    return;
  }
}

StoreLock::~StoreLock() {
  if (!held_) return;
  LockState& state = State();
  HeldRange& held = Held(state, range_);
  if (--held.depth > 0) return;
  if (held.locked && state.file != kNoHostFile) HostUnlock(state.file, ByteOf(range_), 1);
  held = HeldRange{};
}

void LockOnlyWhereLockFileExists() {
  State().may_make = false;
}

bool StoreLockHeld(LockRange range) {
  return Held(State(), range).depth > 0;
}

void AnswerKeysDuringWaits(bool answer) {
  State().answer_keys = answer;
}

void NoteStoreChanged(StoreChange change) {
  LockState& state = State();
  switch (change) {
    case StoreChange::kAdded:
      ++state.added;
      break;
    case StoreChange::kChanged:
      ++state.changed;
      break;
    case StoreChange::kDeleted:
      ++state.deleted;
      break;
  }
}

LocksLentToChildren::LocksLentToChildren() {
  if (State().file != kNoHostFile) HostLendToChildren(State().file, true);
}

LocksLentToChildren::~LocksLentToChildren() {
  if (State().file != kNoHostFile) HostLendToChildren(State().file, false);
}

}  // namespace cuebatch
