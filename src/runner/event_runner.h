// Running the active events: for each, a change of directory, then the program line.
#pragma once

#include <cstdint>
#include <string>

#include "platform/command/command_processor.h"
#include "store/event_record.h"

namespace cuebatch {

// What became of an event's two command lines.
struct EventOutcome {
  CommandOutcome dir;
  CommandOutcome run;

  bool Succeeded() const { return dir.Succeeded() && run.Succeeded(); }
};

// Told of the active events a run comes to, for a run that says what it does. A plain run has
// none, and does nothing for one.
class RunWatcher {
 public:
  virtual ~RunWatcher() = default;
  // An active event, read under the run's locks: false when it is only to be shown, not run
  // (a dry run).
  virtual bool Runs(std::int16_t number, const EventRecord& event) = 0;
  // The screen is cleared and the event's lines are about to be passed.
  virtual void Starts(std::int16_t number, const EventRecord& event) = 0;
  // What became of them: false ends the run here.
  virtual bool Ended(std::int16_t number, const EventRecord& event,
                     const EventOutcome& outcome) = 0;
};

// "CD " and the trimmed, upper-cased path less its first two characters (drive and colon).
std::string DirLine(const EventRecord& event);
// The trimmed, upper-cased program, a blank, the trimmed, upper-cased switches, a carriage
// return and "EXIT". With CUEBATCH_CASE=keep in the environment (for a Linux program, which
// tells cases apart: df -h is not df -H), the program and the switches keep the case the file
// holds them in; the directory line is upper-cased either way, its lookup blind to case.
std::string RunLine(const EventRecord& event);
// The program line alone: RunLine up to its carriage return.
std::string ProgramLine(const EventRecord& event);
// Clears the screen and passes the event's two lines, as the runner does for an active event.
EventOutcome RunEvent(const EventRecord& event);
// Every record in file order; each whose Active is not 0 is run (or, where the watcher says so,
// only shown to it).
void RunActiveEvents(RunWatcher* watcher = nullptr);

}  // namespace cuebatch
