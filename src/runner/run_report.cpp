#include "runner/run_report.h"

#include <cstdlib>
#include <span>
#include <string_view>

#include "host/host.h"
#include "host/host_files.h"
#include "platform/command_tail.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "platform/text.h"
#include "runner/event_runner.h"
#include "runner/run_trust.h"
#include "store/event_store.h"

namespace cuebatch {
namespace {

// Appends value in digits, at least width of them.
void AppendDigits(std::string& out, long long value, int width) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 || n < width);
  while (n > 0) out += digits[--n];
}

// 2026-12-22T14:05:09+01:00
std::string TimeStamp(const ClockReading& now) {
  std::string text;
  text.reserve(25);
  AppendDigits(text, now.year, 4);
  text += '-';
  AppendDigits(text, now.month, 2);
  text += '-';
  AppendDigits(text, now.day, 2);
  text += 'T';
  AppendDigits(text, now.hour, 2);
  text += ':';
  AppendDigits(text, now.minute, 2);
  text += ':';
  AppendDigits(text, now.second, 2);
  const int offset = now.utc_offset_minutes;
  text += offset < 0 ? '-' : '+';
  AppendDigits(text, std::abs(offset) / 60, 2);
  text += ':';
  AppendDigits(text, std::abs(offset) % 60, 2);
  return text;
}

// Seconds to the millisecond: 0.012.
std::string Seconds(std::int64_t nanoseconds) {
  const long long ms = (nanoseconds < 0 ? 0 : nanoseconds + 500000) / 1000000;
  std::string text;
  AppendDigits(text, ms / 1000, 1);
  text += '.';
  AppendDigits(text, ms % 1000, 3);
  return text;
}

std::string_view WhyNot(FileError error) {
  switch (error) {
    case FileError::kNotFound:
      return "its directory does not exist";
    case FileError::kNoAccess:
      return "permission denied";
    case FileError::kReadOnly:
      return "the file system is read-only";
    case FileError::kNoRoom:
      return "no room left on the disk";
    case FileError::kNotRegular:
      return "it is not a file";
    default:
      return "the system refused it";
  }
}

std::string Text(std::string_view cp437) {
  std::string text;
  TheHost().AppendLocaleText(text, cp437);
  return text;
}

std::string Name(const EventRecord& event) {
  return Text(Trim(event.Text(EventName)));
}

// What became of one command line: "exit 3", "signal SIGTERM", or "not started" and the
// processor's words.
std::string Status(const CommandOutcome& outcome) {
  switch (outcome.kind) {
    case CommandOutcome::Kind::kExited:
      return "exit " + std::to_string(outcome.exit_status);
    case CommandOutcome::Kind::kSignalled:
      return "signal " + TheHost().SignalName(outcome.signal_number);
    case CommandOutcome::Kind::kRefused:
      break;
  }
  return "not started\t" + Text(outcome.reason);
}

// An event's outcome fields: the directory change first, since its program then ran elsewhere.
std::string Outcome(const EventRecord& event, const EventOutcome& outcome) {
  if (outcome.dir.Succeeded()) return Status(outcome.run);
  const std::string why = outcome.dir.kind == CommandOutcome::Kind::kRefused
                              ? Text(outcome.dir.reason)
                              : Status(outcome.dir);
  return "no directory\t" + why + "\t" + Text(DirLine(event));
}

class RunReport final : public RunWatcher {
 public:
  explicit RunReport(const ReportOptions& options);
  ~RunReport() override;
  RunReport(const RunReport&) = delete;
  RunReport& operator=(const RunReport&) = delete;

  // Opens the log and writes the first line: false, said on standard error, when the log
  // cannot be opened or written.
  bool Begin();
  bool Runs(std::int16_t, const EventRecord&) override { return true; }
  void Starts(std::int16_t number, const EventRecord& event) override;
  bool Ended(std::int16_t number, const EventRecord& event, const EventOutcome& outcome) override;
  // The last lines when the run ends before its last event.
  void Abort(std::string_view why);
  // The summary; the log synced and closed. Gives the exit status.
  int Finish();

 private:
  // Whether any line goes anywhere: --exit-on-error alone asks for none.
  bool Writes() const { return options_.to_standard_error || log_ != kNoHostFile; }
  std::string Stamped(std::string_view kind, const std::string& rest) const;
  void Line(std::string_view kind, const std::string& rest);
  bool AppendToLog(const std::string& line);
  // Said once, on standard error; the run goes on without the log.
  void LogFailed(FileError error);
  void CloseLog();
  void Summary();

  ReportOptions options_;
  const std::string process_id_ = std::to_string(TheHost().ProcessId());
  HostFile log_ = kNoHostFile;
  bool log_failed_ = false;
  std::int64_t began_ns_ = 0;
  std::int64_t event_began_ns_ = 0;
  bool in_event_ = false;
  int ran_ = 0;
  int failed_ = 0;
};

// The report of the run under way, for the note of an end before its last event.
struct ActiveReport {
  RunReport* report = nullptr;
};

void NoteEndOfRun(int exit_code, std::string_view why) {
  RunReport* report = TheMachine().Get<ActiveReport>().report;
  if (report == nullptr) return;
  report->Abort(why.empty() ? "exit status " + std::to_string(exit_code) : std::string(why));
}

RunReport::RunReport(const ReportOptions& options) : options_(options) {
  TheMachine().Get<ActiveReport>().report = this;
}

RunReport::~RunReport() {
  TheMachine().Get<ActiveReport>().report = nullptr;
  HostClose(log_);
}

std::string RunReport::Stamped(std::string_view kind, const std::string& rest) const {
  std::string line = TimeStamp(TheHost().Now()) + "\t" + process_id_ + "\t";
  line += kind;
  if (!rest.empty()) line += "\t" + rest;
  line += '\n';
  return line;
}

bool RunReport::Begin() {
  began_ns_ = TheHost().MonotonicNanoseconds();
  const std::string line = Stamped("begin", HostWorkingDirectory());
  if (!options_.log_path.empty()) {
    const HostOpened opened = HostOpenLogFile(options_.log_path);
    if (opened.file == kNoHostFile) {
      WriteStandardError("cuebatch: the log " + options_.log_path +
                         " cannot be opened: " + std::string(WhyNot(opened.error)) + "\n");
      return false;
    }
    log_ = opened.file;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    if (const FileError error = HostAppend(log_, std::span(bytes, line.size()));
        error != FileError::kNone) {
      WriteStandardError("cuebatch: the log " + options_.log_path +
                         " cannot be written: " + std::string(WhyNot(error)) + "\n");
      return false;
    }
  }
  if (options_.to_standard_error) WriteStandardError(line);
  return true;
}

void RunReport::Line(std::string_view kind, const std::string& rest) {
  if (!Writes()) return;
  const std::string line = Stamped(kind, rest);
  if (log_ != kNoHostFile) AppendToLog(line);
  if (options_.to_standard_error) WriteStandardError(line);
}

bool RunReport::AppendToLog(const std::string& line) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
  const FileError error = HostAppend(log_, std::span(bytes, line.size()));
  if (error == FileError::kNone) return true;
  LogFailed(error);
  return false;
}

void RunReport::LogFailed(FileError error) {
  CloseLog();
  log_failed_ = true;
  WriteStandardError("cuebatch: the log " + options_.log_path +
                     " could not be written: " + std::string(WhyNot(error)) + "\n");
}

void RunReport::CloseLog() {
  HostClose(log_);
  log_ = kNoHostFile;
}

void RunReport::Starts(std::int16_t number, const EventRecord& event) {
  ++ran_;
  in_event_ = true;
  event_began_ns_ = TheHost().MonotonicNanoseconds();
  if (Writes())
    Line("start", std::to_string(number) + "\t" + Name(event) + "\t" + Text(ProgramLine(event)));
}

bool RunReport::Ended(std::int16_t number, const EventRecord& event, const EventOutcome& outcome) {
  in_event_ = false;
  const bool failed = !outcome.Succeeded();
  if (failed) ++failed_;
  if (Writes()) {
    const std::string what = std::to_string(number) + "\t" + Name(event);
    Line("end", what + "\t" + Seconds(TheHost().MonotonicNanoseconds() - event_began_ns_) + "\t" +
                    Outcome(event, outcome));
    if (failed && options_.exit_on_error) Line("stop", what);
  }
  return !(failed && options_.exit_on_error);
}

void RunReport::Summary() {
  Line("summary", std::to_string(ran_) + "\t" + std::to_string(failed_) + "\t" +
                      Seconds(TheHost().MonotonicNanoseconds() - began_ns_));
  if (log_ != kNoHostFile) {
    if (const FileError error = HostSync(log_); error != FileError::kNone) LogFailed(error);
    CloseLog();
  }
}

void RunReport::Abort(std::string_view why) {
  // The event under way when the run ended did not end well.
  if (in_event_) ++failed_;
  in_event_ = false;
  // Host text already: the program's own words and the host's paths.
  Line("abort", std::string(why));
  Summary();
}

int RunReport::Finish() {
  Summary();
  if (log_failed_) return kLogFailedExitCode;
  return failed_ > 0 ? kEventFailedExitCode : 0;
}

}  // namespace

void RunReportedEvents(const ReportOptions& options) {
  RunReport report(options);
  if (!report.Begin()) EndProgramWithCode(kLogFailedExitCode);
  SetEndingNote(NoteEndOfRun);
  OpenStore(0);
  if (const std::string reason = UntrustedRunReason(); !reason.empty()) {
    SetEndingNote(nullptr);
    const std::string refusal = TrustNotice(kRefusedLead, reason);
    report.Abort(refusal);
    WriteStandardError("cuebatch: " + refusal + "\n");
    EndProgramWithCode(kUntrustedRunExitCode);
  }
  RunActiveEvents(&report);
  SetEndingNote(nullptr);
  EndProgramWithCode(report.Finish());
}

}  // namespace cuebatch
