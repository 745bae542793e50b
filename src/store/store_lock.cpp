#include "store/store_lock.h"

#include <array>
#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/host.h"
#include "platform/host_files.h"
#include "platform/machine.h"
#include "platform/program.h"

namespace cuebatch {
namespace {

constexpr int kStepMilliseconds = 10;
constexpr int kShowAfterMilliseconds = 500;
constexpr int kGiveUpMilliseconds = 30'000;
constexpr char kEsc = 27;

struct HeldRange {
  int depth = 0;
  LockKind kind = LockKind::kShared;
};

struct LockState {
  LockState() = default;
  LockState(const LockState&) = delete;
  LockState& operator=(const LockState&) = delete;
  ~LockState() { HostClose(file); }

  bool tried = false;
  HostFile file = kNoHostFile;
  bool writable = false;
  std::array<HeldRange, 2> ranges{};
};

LockState& State() {
  return TheMachine().Get<LockState>();
}

std::int64_t OffsetOf(LockRange range) {
  return range == LockRange::kStore ? 0 : 1;
}

// A deletion waiting for runs holds this byte, and a run passes it before it starts, so that runs
// started one after another cannot keep a deletion waiting for ever.
constexpr std::int64_t kTurnstile = 2;

// The lock file is made once, with the write rights of the DATA directory it stands in, so
// that whoever may change the store may also lock it.
LockState& OpenedState() {
  LockState& state = State();
  if (state.tried) return state;
  state.tried = true;
  const HostFileInfo data = HostPathInfo(ResolveDosPath("DATA"), true);
  const std::uint32_t rights = 0644 | (data.permissions & 0022);
  const HostOpened opened = HostOpenLockFile(ResolveDosPath(kLockName), rights);
  state.file = opened.file;
  state.writable = opened.file != kNoHostFile && opened.access == HostAccess::kReadWrite;
  return state;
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

[[noreturn]] void GiveUp(std::string_view waiting_for) {
  PrintLine("Gave up after 30 seconds of waiting for " + std::string(waiting_for) +
            ": nothing was changed");
  EndProgramWithCode(kGaveUpWaitingExitCode);
}

// Tries the lock until it is free. A person sees what the wait is for and may end it with Esc
// where that is allowed; a run without one gives up after a while.
bool WaitForLock(HostFile file, std::int64_t offset, bool exclusive, std::string_view waiting_for,
                 bool can_give_up) {
  Host& host = TheHost();
  const bool person = host.Interactive();
  const std::string line = "Waiting for " + std::string(waiting_for) +
                           (person && can_give_up ? "... (Esc gives up)" : "...");
  std::optional<BottomRow> covered;
  bool locked = false;
  for (int waited = 0;; waited += kStepMilliseconds) {
    // A file system that cannot lock at all is treated as having no lock file.
    if (HostLock(file, offset, 1, exclusive) != FileError::kBusy) {
      locked = true;
      break;
    }
    if (waited >= kShowAfterMilliseconds && !covered && person) {
      covered.emplace();
      ShowWaitingLine(line);
    } else if (waited == kShowAfterMilliseconds && !person) {
      PrintLine(line);
    }
    if (!person && waited >= kGiveUpMilliseconds) GiveUp(waiting_for);
    host.Pause(kStepMilliseconds);
    if (person && host.PollKey() == std::string(1, kEsc) && can_give_up) break;
  }
  if (covered) covered->Restore();
  return locked;
}

}  // namespace

StoreLock::StoreLock(LockRange range, LockKind kind, std::string_view waiting_for, bool can_give_up)
    : range_(range) {
  LockState& state = OpenedState();
  HeldRange& held = state.ranges[static_cast<std::size_t>(range)];
  if (held.depth > 0 && (held.kind == LockKind::kExclusive || kind == LockKind::kShared)) {
    ++held.depth;
    held_ = true;
    return;
  }
  // Without a lock file (or with one this user may only read) nothing is locked; only reading
  // works there anyway.
  const bool exclusive = kind == LockKind::kExclusive;
  if (state.file == kNoHostFile || (exclusive && !state.writable)) {
    held.depth = held.depth > 0 ? held.depth + 1 : 1;
    held.kind = kind;
    held_ = true;
    return;
  }
  if (range == LockRange::kRun) {
    if (!WaitForLock(state.file, kTurnstile, exclusive, waiting_for, can_give_up)) return;
    if (!exclusive) HostUnlock(state.file, kTurnstile, 1);
  }
  const bool locked = WaitForLock(state.file, OffsetOf(range), exclusive, waiting_for, can_give_up);
  if (range == LockRange::kRun && exclusive) HostUnlock(state.file, kTurnstile, 1);
  if (!locked) return;
  held.depth = held.depth > 0 ? held.depth + 1 : 1;
  held.kind = exclusive ? LockKind::kExclusive : held.kind;
  held_ = true;
}

StoreLock::~StoreLock() {
  if (!held_) return;
  LockState& state = State();
  HeldRange& held = state.ranges[static_cast<std::size_t>(range_)];
  if (--held.depth > 0) return;
  if (state.file != kNoHostFile) HostUnlock(state.file, OffsetOf(range_), 1);
  held = HeldRange{};
}

bool StoreLockHeld(LockRange range) {
  return State().ranges[static_cast<std::size_t>(range)].depth > 0;
}

bool CanLockForWriting() {
  return OpenedState().writable;
}

}  // namespace cuebatch
