// A run that says what it did: a line when each active event starts and one when it ends, and a
// summary, on standard error (--report) and appended to a log file (--log=FILE); an exit status
// that tells whether every event worked; and, with --exit-on-error, a stop at the first that did
// not. What the events' programs print goes where it goes in a plain run.
//
// Every line is tab-separated, in the locale's character set, and begins with the local time
// (ISO 8601 to the second, with the offset from UTC: 2026-12-22T14:05:09+01:00) and the process
// id of the run; then its kind and what that kind holds:
//   begin    the directory the run starts in
//   start    number, name, program line
//   end      number, name, seconds (0.012), outcome ("exit 3", "signal SIGTERM", "not started"
//            and the command processor's words, "no directory" with its words and the
//            directory line)
//   stop     number, name: --exit-on-error ends the run after this event
//   abort    why the run ended before its last event (a fatal error, a signal, a refusal)
//   summary  events run, events failed, seconds
// A log is made for its owner alone when missing, and every line goes to it whole, in one write,
// so that runs logging to one file interleave by whole lines; it is synced when the run ends.
#pragma once

#include <string>

namespace cuebatch {

// Exit codes of a run that reports: an event failed; the log could not be opened or written.
inline constexpr int kEventFailedExitCode = 1;
inline constexpr int kLogFailedExitCode = 6;

struct ReportOptions {
  bool to_standard_error = false;  // --report
  std::string log_path;            // --log=FILE, as given; "" for none
  bool exit_on_error = false;      // --exit-on-error
};

// Runs the active events as a plain run does (the store opened, a run as root refused where
// others may write its events), with the report asked for, and ends the program: 0 when every
// event's directory change worked and its program exited 0, kEventFailedExitCode otherwise,
// kLogFailedExitCode when the log failed. A log that cannot be opened or written ends it before
// anything else.
[[noreturn]] void RunReportedEvents(const ReportOptions& options);

}  // namespace cuebatch
