#include "runner/event_runner.h"

#include <cstdlib>
#include <optional>

#include "platform/command/command_processor.h"
#include "platform/console/console.h"
#include "platform/text.h"
#include "store/event_store.h"
#include "store/store_lock.h"

namespace cuebatch {

std::string DirLine(const EventRecord& event) {
  const std::string path = UpperCase(Trim(event.Text(EventPath)));
  return "CD " + (path.size() > 2 ? path.substr(2) : std::string());
}

namespace {

// CUEBATCH_CASE=keep, in any case.
bool KeepsCase() {
  const char* setting = std::getenv("CUEBATCH_CASE");
  return setting != nullptr && UpperCase(setting) == "KEEP";
}

}  // namespace

std::string RunLine(const EventRecord& event) {
  const std::string_view file = Trim(event.Text(EventFile));
  const std::string_view switches = Trim(event.Text(Switches));
  if (KeepsCase()) return std::string(file) + " " + std::string(switches) + "\rEXIT";
  return UpperCase(file) + " " + UpperCase(switches) + "\rEXIT";
}

std::string ProgramLine(const EventRecord& event) {
  std::string line = RunLine(event);
  line.erase(line.find('\r'));
  return line;
}

namespace {

EventOutcome PassLines(const std::string& dir_line, const std::string& run_line) {
  EventOutcome outcome{RunCommand(dir_line), {}};
  outcome.run = RunCommand(run_line);
  return outcome;
}

// An event as a watched run runs it: the watcher is told once the screen is cleared, so that
// what it prints stays on a terminal until the event's own output.
bool RunWatchedEvent(std::int16_t number, const EventRecord& event, RunWatcher& watcher) {
  const std::string dir_line = DirLine(event);
  const std::string run_line = RunLine(event);
  ClearScreen();
  watcher.Starts(number, event);
  return watcher.Ended(number, event, PassLines(dir_line, run_line));
}

}  // namespace

EventOutcome RunEvent(const EventRecord& event) {
  const std::string dir_line = DirLine(event);
  const std::string run_line = RunLine(event);
  ClearScreen();
  return PassLines(dir_line, run_line);
}

void RunActiveEvents(RunWatcher* watcher) {
  // The count is read afresh at each test; nothing changes it during the run. The directory
  // each event changes to is never undone. A deletion, which would renumber the records under
  // the run, waits until the run is over; adds and edits do not.
  const StoreLock run(LockRange::kRun, LockKind::kShared, "a deletion of an event to finish");
  // The store it runs is the one under the name now: a deletion this run waited for has
  // replaced the file opened before.
  FollowStoreForRun();
  // The records between two active events are read under one shared lock, which no program of
  // an event ever holds; none is taken while what was read under the last one is still what
  // the store holds.
  std::optional<StoreLock> reading;
  for (float n = 1; n <= EventCount(); ++n) {
    if (!reading && !EventReadyWithoutLock(ToInt16(n))) {
      reading.emplace(LockRange::kStore, LockKind::kShared, kWriterBusy);
      // The program of the event before may have had the store replaced by a tool that does not
      // lock.
      FollowStoreForRun();
    }
    ReadEvent(ToInt16(n));
    // A NaN is not equal to 0, so it counts as active; -0 equals 0.
    if (CurrentEvent().Active() != 0) {
      if (watcher == nullptr) {
        reading.reset();
        RunEvent(CurrentEvent());
      } else if (watcher->Runs(ToInt16(n), CurrentEvent())) {
        reading.reset();
        if (!RunWatchedEvent(ToInt16(n), CurrentEvent(), *watcher)) return;
      }
    }
  }
}

}  // namespace cuebatch
