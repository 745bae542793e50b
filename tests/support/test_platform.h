// The test platform: scripted keys, a clock the test sets, the command lines kept (CommandLog),
// child programs recorded, captured print jobs, and a scratch directory holding DATA. EndProgram
// and fatal errors unwind to the test as ProgramEnded, so one scenario runs Main from its command
// line to its end and then looks at the screen, the data file and what was passed on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "platform/command/command_processor.h"
#include "platform/console/console.h"
#include "support/case_names.h"

namespace cuebatch::testing {

// Thrown by the test host's End.
struct ProgramEnded {
  int exit_code;
};

// Thrown when the program waits for a key after the script has run out.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the program waited for a key after the script ran out") {}
};

class TestHost final : public Host {
 public:
  // Keys, one text each ("" is one poll with no key). Typed lines are keys too: "abc\r".
  std::deque<std::string> keys;
  // Polls with no key allowed after the script has run out, before the scenario fails.
  int idle_polls_allowed = 200;
  // Called on every poll, before a key is taken (to move the clock, say).
  std::function<void()> on_poll;
  ClockReading clock{2026, 12, 22, 14, 5, 9, 0};
  // The clock for how long things take; a test moves it on (from on_spawn, say).
  std::int64_t monotonic_ns = 0;
  std::int64_t process_id = 4242;
  bool interactive = true;
  // What a spawned child does (nothing by default); its result is returned to the caller.
  std::function<ChildOutcome(const std::vector<std::string>&)> on_spawn;
  // Whether Spawn's kNotFound can be trusted, as the real host's can (with on_spawn = RealSpawn).
  bool reports_missing_programs = false;
  // Whether the children may have written on the screen, as far as the host can tell.
  bool children_write = true;
  // What a pipeline does (every stage exits 0 by default; RealPipeline runs it).
  std::function<PipelineOutcome(const PipelineRun&)> on_pipeline;
  // The host's own command processor, as cmd.exe is on Windows; "" for the program's own.
  std::string default_processor;

  // The end the host reports having seen (the input ended, a signal): set by a test, from
  // on_poll or on_spawn, say. Once it is seen, polls give no key, as on the real host.
  HostEnd end_seen;
  // The signal the program ended by (Reraise), 0 while none.
  int reraised = 0;

  std::vector<std::vector<std::string>> spawned;
  std::vector<PipelineRun> pipelines;
  std::vector<std::string> print_jobs;
  // What the printer does with each job, once it is kept in print_jobs: takes it when unset. A
  // test makes a job fail, or hands it to a real printer device.
  std::function<PrinterFailure(std::string_view)> printer;
  std::string standard_output;
  std::string standard_error;
  // What ReadStandardInput reads.
  std::string standard_input;
  // What OutputAll fails with; kNone: it adds to standard_output.
  FileError output_error = FileError::kNone;
  // The terminal's width for OutputColumns (0: standard output is no terminal).
  int output_columns = 0;
  CharacterSet text_set = Utf8CharacterSet();
  // Set by ServeScript: from then on what the program prints as lines is added to
  // standard_error (when the program writes to a standard stream, and when it ends).
  bool scripted = false;
  // Until then, the screen as the real host gives it out without a terminal: the rows that
  // changed, as lines, at each key wait (once a wait), where a wait is skipped, before a child
  // program and at the end.
  std::string lines;
  int beeps = 0;
  int polls = 0;

  // Types text as keys, one byte each.
  void Type(std::string_view text);

  std::string PollKey() override;
  bool Interactive() const override { return interactive && !scripted; }
  void ShowScreen() override { TakeLines(); }
  void Beep() override { ++beeps; }
  void Pause(int) override { TakeLines(); }
  ClockReading Now() override { return clock; }
  std::int64_t MonotonicNanoseconds() override { return monotonic_ns; }
  std::int64_t ProcessId() const override { return process_id; }
  ChildOutcome Spawn(const std::vector<std::string>& argv) override;
  PipelineOutcome RunPipeline(const PipelineRun& run) override;
  std::string DefaultCommandProcessor() const override { return default_processor; }
  bool ReportsMissingPrograms() const override { return reports_missing_programs; }
  bool ChildMayHaveWritten() const override { return children_write; }
  void StandardOutput(std::string_view text) override;
  void StandardError(std::string_view text) override;
  void ServeScript() override { scripted = true; }
  FileError ReadStandardInput(std::size_t max_bytes, std::string& bytes) override;
  FileError OutputAll(std::string_view bytes) override;
  int OutputColumns() const override { return output_columns; }
  const CharacterSet& TextCharacterSet() override { return text_set; }
  PrinterFailure PrintJob(std::string_view bytes) override;
  HostEnd PendingEnd() const override { return end_seen; }
  [[noreturn]] void End(int exit_code) override;
  [[noreturn]] void Reraise(int signal_number) override;

 private:
  // What the real host gives out as lines here: while the program answers a script, the text it
  // printed, on standard error; otherwise the rows that changed (at a key wait, once a wait).
  void TakeLines(bool key_wait = false);

  int idle_polls_ = 0;
};

// Installs a new machine (the last one's files closed): the program's state as at its start, but
// keeping the command lines passed, for the test to read (CommandLog).
// Every test begins with one; a table of cases may start each case afresh with it.
void FreshMachine();

// A scenario in a fresh scratch directory with an empty DATA directory, the working directory
// set to it, the store, channels, screen and printer reset, and the test host installed.
class Scenario : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs Main with these arguments; returns the exit code.
  int RunMain(std::vector<std::string> arguments);
  // Runs a piece of the program until it returns or ends; returns the exit code, or -1 when it
  // returned.
  int Run(const std::function<void()>& body);

  std::filesystem::path StorePath() const { return dir_ / "DATA" / "VUDO.DAT"; }
  std::string StoreBytes() const;
  void WriteStore(std::string_view bytes) const;

  // The screen: row r (1-25) as text, and the foreground colours of a row as hex digits.
  static std::string Row(int row);
  static std::string Colors(int row);
  // What the screen shows from row 1 down to the row above the cursor, each row without its
  // trailing blanks.
  static std::vector<std::string> ScreenLines();
  // Checks that text stands at row, column in foreground colour fg (-1: any colour).
  static ::testing::AssertionResult TextAt(int row, int column, std::string_view text, int fg = -1);

  TestHost host_;
  std::filesystem::path dir_;
  std::filesystem::path previous_dir_;
};

// A 234-byte record with the given fields (blank-filled) and Active value.
std::string MakeRecord(std::string_view name, std::string_view path, std::string_view file,
                       std::string_view switches = "", float active = 1,
                       std::string_view comments = "", std::string_view date = "12-01-2026",
                       std::string_view time = "09:30:00");

}  // namespace cuebatch::testing
