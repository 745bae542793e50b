#include "host/posix/posix_host.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/posix/child_start.h"
#include "host/posix/files/whole_files.h"
#include "host/posix/key_input.h"
#include "host/posix/pipeline.h"
#include "host/posix/terminal_charset.h"
#include "host/posix/terminal_output.h"
#include "host/posix/terminal_signals.h"
#include "host/printer_device.h"
#include "host/real_host.h"
#include "platform/text.h"

namespace cuebatch {
namespace {

// How long a poll for a key waits where no longer wait is asked for (a wait for a lock, which
// tries again between polls): short, so that the lock is taken soon after it comes free.
constexpr int kPollWaitMs = 8;

// The POSIX host: a terminal output (terminal_output.h) and a key input (key_input.h), with the
// signals, the clock, child programs, standard streams and the printer of the system.
class PosixHost final : public Host {
 public:
  PosixHost(ConsoleModel& console, bool opens_screens) : output_(console, opens_screens) {
    interactive_ = ::isatty(STDIN_FILENO) != 0 && ::isatty(STDOUT_FILENO) != 0;
    if (const TerminalCaps* caps = output_.Caps()) keys_.UseTerminal(*caps);
    keys_.OnBackground([this](bool light) { output_.SetLightBackground(light); });
    output_.Take();
  }

  std::string PollKey() override { return AwaitKey(kPollWaitMs); }

  std::string AwaitKey(int max_wait_ms) override {
    TakeKeys();
    ActOnSignals();
    if (EndSeen()) return "";
    output_.Present(/*key_wait=*/true);
    if (output_.ShowsScreen()) output_.Write(keys_.AskBackground());
    if (output_.ShowsScreen() && output_.TooSmall()) {
      // Keys typed while the window is too small are thrown away, as its message says: typed
      // blind, they would act on a screen nobody sees. Keys from a pipe wait for the screen.
      keys_.WaitUnseen(max_wait_ms);
      if (keys_.FromTerminal() && keys_.Exhausted()) NoteInputEnd();
      ActOnSignals();
      return "";
    }
    // Keys typed while the program waited for the terminal's answer come first.
    if (std::optional<std::string> typed = keys_.TakeTyped()) return std::move(*typed);
    const bool readable = keys_.Ready() || keys_.Wait(max_wait_ms, true);
    ActOnSignals();
    if (!readable || EndSeen()) return "";
    std::string key = keys_.Read();
    if (key.empty() && keys_.Ended()) NoteInputEnd();
    return key;
  }

  HostEnd PendingEnd() const override { return end_seen_; }

  void DropTypeAhead() override {
    TakeKeys();
    keys_.Drop();
  }

  bool Interactive() const override { return interactive_ && !output_.Scripted(); }

  void ShowScreen() override { output_.Present(); }

  void Beep() override { output_.Bell(); }

  void Pause(int milliseconds) override {
    output_.Present();
    keys_.Wait(milliseconds, false);
    ActOnSignals();
  }

  ClockReading Now() override {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    ::localtime_r(&ts.tv_sec, &local);
    return ClockReading{local.tm_year + 1900,
                        local.tm_mon + 1,
                        local.tm_mday,
                        local.tm_hour,
                        local.tm_min,
                        local.tm_sec,
                        static_cast<int>(ts.tv_nsec / 10000000),
                        static_cast<int>(local.tm_gmtoff / 60)};
  }

  std::int64_t MonotonicNanoseconds() override {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  }

  std::int64_t ProcessId() const override { return ::getpid(); }

  std::string SignalName(int signal_number) const override {
    const char* name = ::sigabbrev_np(signal_number);
    return name != nullptr ? std::string("SIG") + name : std::to_string(signal_number);
  }

  void AppendLocaleText(std::string& out, std::string_view cp437) const override {
    // Printable ASCII is itself in every set: it is copied a run at a time.
    const auto printable = [](char c) { return c >= 0x20 && c < 0x7F; };
    for (auto at = cp437.begin(); at != cp437.end();) {
      const auto end = std::find_if_not(at, cp437.end(), printable);
      out.append(at, end);
      if (end == cp437.end()) break;
      out += output_.Lines().glyphs[static_cast<std::uint8_t>(*end)];
      at = end + 1;
    }
  }

  ChildOutcome Spawn(const std::vector<std::string>& argv) override {
    if (argv.empty()) return SpawnResult::kNotFound;
    const std::optional<std::pair<int, int>> handed = HandToChildren();
    const ChildOutcome result = RunChild(argv);
    TakeFromChildren(handed);
    return result;
  }

  bool ChildMayHaveWritten() const override { return child_wrote_; }

  PipelineOutcome RunPipeline(const PipelineRun& run) override {
    const std::optional<std::pair<int, int>> handed = HandToChildren();
    SetChildRunning(true);
    PipelineOutcome outcome = RunPipelineStages(run, {SIGPIPE});
    SetChildRunning(false);
    TakeFromChildren(handed);
    return outcome;
  }

  void StandardOutput(std::string_view text) override {
    output_.Present();
    WriteFully(STDOUT_FILENO, text);
  }

  void StandardError(std::string_view text) override {
    output_.Present();
    WriteFully(STDERR_FILENO, text);
  }

  void ServeScript() override { output_.ServeScript(); }

  FileError ReadStandardInput(std::size_t max_bytes, std::string& bytes) override {
    return ReadDescriptor(STDIN_FILENO, max_bytes, bytes);
  }

  FileError OutputAll(std::string_view bytes) override {
    output_.Present();
    return WriteDescriptor(STDOUT_FILENO, bytes);
  }

  HostFile StandardOutputFile() const override {
    struct stat st {};
    return ::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) ? STDOUT_FILENO : kNoHostFile;
  }

  int OutputColumns() const override {
    winsize size{};
    if (::isatty(STDOUT_FILENO) == 0 || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
  }

  const CharacterSet& TextCharacterSet() override {
    if (!text_set_) text_set_ = MakeCharacterSet(output_.Codeset());
    return *text_set_;
  }

  PrinterFailure PrintJob(std::string_view bytes) override { return DeliverPrintJob(bytes); }

  bool ReportsMissingPrograms() const override { return true; }

  [[noreturn]] void End(int exit_code) override {
    keys_.AwaitOpenAnswers();
    output_.Finish(/*text_when_small=*/true);
    std::exit(exit_code);
  }

  // The screen is brought up to date and the terminal restored; then the signal ends the
  // program as it would have without a handler.
  [[noreturn]] void Reraise(int signal_number) override {
    keys_.AwaitOpenAnswers();
    output_.Finish(/*text_when_small=*/false);
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
    std::_Exit(128 + signal_number);
  }

 private:
  // Signal handlers come first, before the terminal is opened.
  struct SignalHandlers {
    SignalHandlers() { InstallSignalHandlers(); }
  };

  // Hands the terminal to child programs, the terminal's answers still under way taken first
  // (they would otherwise reach a child as its input). Where the cursor was handed over.
  std::optional<std::pair<int, int>> HandToChildren() {
    keys_.AwaitOpenAnswers();
    return output_.HandToChildren();
  }

  void TakeFromChildren(const std::optional<std::pair<int, int>>& handed) {
    output_.TakeFromChildren();
    child_wrote_ = FollowChildCursor(handed);
    ActOnSignals();
  }

  ChildOutcome RunChild(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    SetChildRunning(true);
    pid_t pid = 0;
    // The child starts with the signals this program handles at their defaults and none
    // blocked, whatever the program does with them meanwhile; only one ignored from the start
    // stays ignored. The program's handlers go back to the default by themselves when the child
    // starts its program (they leave Ctrl+C and Ctrl+\ to the child by a flag while it runs);
    // what this program ignores (SIGPIPE) has to be put back.
    static const std::vector<int> defaults = {SIGPIPE};
    const int error = StartChild(args.data(), defaults, &pid);
    ChildOutcome result;
    if (error == ENOENT || error == ENOTDIR) {
      result = SpawnResult::kNotFound;
    } else if (error != 0) {
      result = SpawnResult::kNotStartable;
    } else {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) result.signal_number = WTERMSIG(status);
    }
    SetChildRunning(false);
    return result;
  }

  // The console's cursor goes where the child left the terminal's. A terminal that does not
  // answer in time leaves the cursor where it was. Whether the child wrote anything: when the
  // terminal cannot tell, it may have. A run reads no key, and clears the screen before anything
  // is printed after a child.
  bool FollowChildCursor(const std::optional<std::pair<int, int>>& handed) {
    if (!keys_.CanAskCursor() || !output_.HasView() || output_.TooSmall()) {
      return true;
    }
    output_.Write(keys_.AskCursor());
    const std::optional<CursorPosition> position = keys_.AwaitCursor();
    return !position || output_.FollowChildCursor(*position, handed);
  }

  bool EndSeen() const { return end_seen_.kind != HostEnd::Kind::kNone; }

  // No key can come any more. A terminal gives no end of input that a key could type (its keys
  // are read byte by byte, Ctrl+D included): when it gives no more bytes it has hung up, and
  // the program ends as the hang-up's SIGHUP ends it, whether that signal has come yet or not,
  // and not by an exit that a SIGHUP and SIGCONT could still cut into (a sanitizer build checks
  // for leaks at its exit, stopping and tracing its own threads meanwhile).
  void NoteInputEnd() {
    if (EndSeen()) return;
    end_seen_ = keys_.FromTerminal() ? HostEnd{HostEnd::Kind::kSignal, SIGHUP}
                                     : HostEnd{HostEnd::Kind::kInputEnded, 0};
  }

  // A signal that ends the program is only noted, for the program to act on; nothing else is
  // done meanwhile.
  void ActOnSignals() {
    const PendingSignals pending = TakeSignals();
    if (pending.end != 0 && end_seen_.kind != HostEnd::Kind::kSignal) {
      end_seen_ = HostEnd{HostEnd::Kind::kSignal, pending.end};
    }
    if (EndSeen()) return;
    bool resumed = pending.resume;
    bool resized = pending.resize;
    if (pending.suspend) {
      Suspend();
      // What came while it was stopped: the continuation is its own; an end or a new size is
      // acted on now.
      const PendingSignals meanwhile = TakeSignals();
      if (meanwhile.end != 0) end_seen_ = HostEnd{HostEnd::Kind::kSignal, meanwhile.end};
      resumed = false;
      resized = resized || meanwhile.resize;
    }
    if (resumed) output_.Resume();
    if (resized) output_.UpdateSize();
  }

  // Hands the terminal back to the shell, stops, and takes it again when continued.
  void Suspend() {
    keys_.AwaitOpenAnswers();
    const bool aside = output_.StepAside();
    StopProgram();
    output_.StepBack(aside);
  }

  void TakeKeys() {
    if (keys_.Taken()) return;
    // Typed text comes in the locale's set too.
    keys_.Take(output_.Lines());
    output_.TakeKeys(keys_.FromTerminal());
  }

  SignalHandlers handlers_;
  TerminalOutput output_;
  KeyInput keys_;
  // Whether the last child program may have written on the screen.
  bool child_wrote_ = true;
  bool interactive_ = false;
  // What the host has seen that ends the program, for the program to act on.
  HostEnd end_seen_;
  std::optional<CharacterSet> text_set_;
};

}  // namespace

std::unique_ptr<Host> MakePosixHost(ConsoleModel& console, bool opens_screens) {
  return std::make_unique<PosixHost>(console, opens_screens);
}

std::unique_ptr<Host> MakeRealHost(ConsoleModel& console, bool opens_screens) {
  return MakePosixHost(console, opens_screens);
}

}  // namespace cuebatch
