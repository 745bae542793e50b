// The host: the few things that differ between the real machine and the test platform.
//
// Every platform service is a free function acting on one active host. main.cpp installs the
// real terminal host; each test installs the test platform. The core never sees this interface:
// it calls ReadKey, RunCommand, PrinterWrite, TodayText and EndProgram, which come here. The
// host never calls back into the program: it reports what happened, and the program acts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_files.h"
#include "platform/character_set.h"

namespace cuebatch {

// Whether a child program started.
enum class SpawnResult { kRan, kNotFound, kNotStartable };

// What became of a child program: whether it started and, when it ran, how it ended.
struct ChildOutcome {
  ChildOutcome() = default;
  // A child that did not start, or one that ran and exited 0.
  ChildOutcome(SpawnResult result) : start(result) {}  // NOLINT(google-explicit-constructor)

  bool Ran() const { return start == SpawnResult::kRan; }

  SpawnResult start = SpawnResult::kRan;
  int exit_status = 0;    // when it ran and exited
  int signal_number = 0;  // when it ran and a signal ended it; 0 when it exited
};

// One program of a pipeline, and where its standard input comes from and its output goes. Files
// are opened by the caller (a redirection's DOS name is the program's business) and stay its own.
struct PipelineStage {
  enum class From {
    kInherit,   // the program's own standard input (the keyboard)
    kNull,      // nothing: at once the end of input
    kFile,      // input_file
    kBytes,     // input_bytes, written by the host as the stage reads them
    kPrevious,  // the previous stage's output, through a pipe
  };
  enum class To {
    kInherit,  // the program's own standard output (the screen)
    kNull,     // thrown away
    kFile,     // output_file
    kCapture,  // collected by the host and handed back (PipelineOutcome::captured)
    kNext,     // the next stage's input, through a pipe
  };
  std::vector<std::string> argv;  // argv[0] is the path of the program
  From input = From::kInherit;
  To output = To::kInherit;
  HostFile input_file = kNoHostFile;   // with kFile
  HostFile output_file = kNoHostFile;  // with kFile
  std::string input_bytes;             // with kBytes
};

// The stages of a pipeline, started together, and the environment they all get: "NAME=value"
// entries, or none to get the program's own.
struct PipelineRun {
  std::vector<PipelineStage> stages;
  std::optional<std::vector<std::string>> environment;
};

// What became of each stage, and what the host collected of the stages it captured.
struct PipelineOutcome {
  std::vector<ChildOutcome> stages;
  std::vector<std::string> captured;  // one per stage; "" for a stage not captured
};

// What the host has seen that ends the program though the program did not ask: no key can come
// any more (the keyboard input has ended), or a signal came that ends it. The host only reports
// it; the program ends itself, closing what it has open.
struct HostEnd {
  enum class Kind { kNone, kInputEnded, kSignal };
  Kind kind = Kind::kNone;
  int signal_number = 0;  // with kSignal
};

// What stopped a print job: kNone when the printer took it whole. The host only reports it; the
// program's printer stops the program with the runtime error that goes with it.
enum class PrinterFailure {
  kNone,
  kTimeout,     // the printer did not take the job, or its command did not end, in time
  kOutOfPaper,  // the device or the disk it writes to has no room left
  kFault,       // anything else: no such printer, a command that failed
};

class Host {
 public:
  virtual ~Host() = default;

  // One key text, after the screen has been brought up to date: "" when no key came within the
  // host's short wait (a few milliseconds at most), one byte, or NUL followed by a scan code.
  // "" too once the host has seen the program's end (PendingEnd).
  virtual std::string PollKey() = 0;
  // The same, but the wait for a key may last up to max_wait_ms (kWaitForever: until a key, a
  // signal or the program's end), for a screen that has nothing to show meanwhile. A host that
  // cannot sleep so long polls as PollKey does.
  static constexpr int kWaitForever = -1;
  virtual std::string AwaitKey(int /*max_wait_ms*/) { return PollKey(); }
  // The end the host has seen, if any; it stays seen. Asked after a poll and after a child.
  virtual HostEnd PendingEnd() const { return {}; }
  // Drops keys typed ahead (the fatal-error path does this before its wait).
  virtual void DropTypeAhead() {}
  // Brings the screen up to date where the program would wait for a key that nobody can give
  // (Interactive() is false): without a terminal, what the screen shows there comes out as a
  // key wait's does.
  virtual void ShowScreen() {}
  // True when a person can answer: keyboard input and screen output are not redirected.
  virtual bool Interactive() const = 0;
  // The console bell.
  virtual void Beep() {}
  // Pauses briefly (the fatal-error path, before it waits for a key).
  virtual void Pause(int milliseconds) = 0;

  virtual ClockReading Now() = 0;
  // A clock that only goes forward, for how long something took: nanoseconds from any start.
  virtual std::int64_t MonotonicNanoseconds() = 0;
  // The number the system knows this process by.
  virtual std::int64_t ProcessId() const = 0;

  // The command processor for lines when COMSPEC is not set: "" when the program's own
  // processor is to run them, or the path of the system's own.
  virtual std::string DefaultCommandProcessor() const { return {}; }

  // Runs a child program with the screen handed over to it, and waits for it.
  // argv[0] is the path of the program to start.
  virtual ChildOutcome Spawn(const std::vector<std::string>& argv) = 0;
  // Runs the stages of a pipeline at once, with the screen handed over to them, and waits for
  // every one. A stage that does not start is reported so (its neighbours see its pipe end
  // at once); a stage whose program is no format the system starts directly (a script without
  // "#!") is run by the host's shell, as execvp does. Only the program's own command processor
  // builds pipelines, and only where the host has none of its own (DefaultCommandProcessor is
  // ""): a host with one refuses them, every stage kNotStartable.
  virtual PipelineOutcome RunPipeline(const PipelineRun& run);
  // True when Spawn tells a program that is not there (kNotFound) from one that ran: the real
  // host learns it from the start itself, so a program found before need not be looked at first.
  virtual bool ReportsMissingPrograms() const { return false; }
  // Whether the child program Spawn ran last may have written on the screen: true unless the
  // host knows that it wrote nothing (the real host asks the terminal where the child left the
  // cursor).
  virtual bool ChildMayHaveWritten() const { return true; }

  // The name of a signal that ended a child ("SIGTERM"); its number where the host has no name.
  virtual std::string SignalName(int signal_number) const;
  // Appends code page 437 text as the lines the host writes without a screen show it, in the
  // locale's character set (the control range as pictures, so no tab or line end comes of it).
  virtual void AppendLocaleText(std::string& out, std::string_view cp437) const;

  // Text for standard output as it stands, past the screen (the answer to --version).
  virtual void StandardOutput(std::string_view text) = 0;
  // Text for standard error as it stands, past the screen (a usage message, a run's report).
  virtual void StandardError(std::string_view text) = 0;

  // From now on the program answers a script (the options that list, export, import and change
  // events): nobody is taken to be at the keyboard, so nothing waits for a key and a wait for
  // another process gives up in time (Interactive is false), and what the program prints as
  // lines (a fatal error, a wait) goes to standard error, leaving standard output to its answer.
  virtual void ServeScript() = 0;
  // Standard input read to its end: kNoRoom when it holds more than max_bytes.
  virtual FileError ReadStandardInput(std::size_t max_bytes, std::string& bytes) = 0;
  // All of bytes to standard output as they stand, or what stopped them (a full disk, a pipe
  // whose reader has gone).
  virtual FileError OutputAll(std::string_view bytes) = 0;
  // Standard output as a file the program may write itself, when it is a regular file, whose
  // writes never wait for a reader; kNoHostFile otherwise.
  virtual HostFile StandardOutputFile() const { return kNoHostFile; }
  // The width in columns of the terminal standard output shows on; 0 when it goes to none.
  virtual int OutputColumns() const = 0;
  // The locale's character set, which text for scripts is written and read in.
  virtual const CharacterSet& TextCharacterSet() = 0;

  // One print job, the bytes exactly as they go to the printer; what stopped it, if anything.
  virtual PrinterFailure PrintJob(std::string_view bytes) = 0;

  // Ends the program. The real host restores the terminal and exits; the test platform unwinds.
  // The program has closed its files and given up its print job before.
  [[noreturn]] virtual void End(int exit_code) = 0;
  // Ends the program by a signal that ends it: the terminal restored, then the signal takes its
  // usual course. A host without signals of its own ends with the code a shell gives for one.
  [[noreturn]] virtual void Reraise(int signal_number);
};

Host& TheHost();
// Installs the active host; the caller keeps ownership.
void SetHost(Host* host);

}  // namespace cuebatch
