#include "host/windows/windows_host.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "host/printer_device.h"
#include "host/real_host.h"
#include "host/windows/child_process.h"
#include "host/windows/console_input.h"
#include "host/windows/console_output.h"
#include "host/windows/files/whole_files.h"
#include "host/windows/files/wide_text.h"
#include "platform/console/console.h"
#include "platform/text.h"

namespace cuebatch {
namespace {

// How long one poll for a key waits: short enough that a screen's poll loop (the entry form's
// clock) keeps running, long enough that a waiting screen costs next to no processor time.
constexpr DWORD kPollWaitMs = 8;

// What the console control handler saw, for the program's own thread to act on. The handler
// runs on a thread of its own; it only records the event, wakes the program and waits to be
// ended with it.
std::atomic<DWORD> g_control_event{0};
std::atomic<bool> g_child_running{false};
HANDLE g_wake = nullptr;
constexpr DWORD kNoEvent = 0xFFFFFFFF;

BOOL WINAPI OnControl(DWORD type) {
  // Ctrl+C and Ctrl+Break while a child runs belong to the child, as on DOS.
  if ((type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) && g_child_running.load()) return TRUE;
  DWORD expected = kNoEvent;
  g_control_event.compare_exchange_strong(expected, type);
  SetEvent(g_wake);
  // The program's thread ends the process once its files are closed and the console restored.
  Sleep(INFINITE);
  return TRUE;
}

// Local time less UTC, in whole minutes, from two readings of the same moment.
int OffsetMinutes(const SYSTEMTIME& utc, const SYSTEMTIME& local) {
  FILETIME u{};
  FILETIME l{};
  SystemTimeToFileTime(&utc, &u);
  SystemTimeToFileTime(&local, &l);
  const auto ticks = [](const FILETIME& t) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                                     t.dwLowDateTime);
  };
  constexpr std::int64_t kTicksPerMinute = 60LL * 10000000;
  const std::int64_t difference = ticks(l) - ticks(u);
  return static_cast<int>((difference + (difference >= 0 ? 1 : -1) * kTicksPerMinute / 2) /
                          kTicksPerMinute);
}

// The Windows host: a console output (console_output.h) and a console input
// (console_input.h), with the control events, the clock, child programs and the printer of the
// system.
class WindowsHost final : public Host {
 public:
  WindowsHost(ConsoleModel& console, bool /*opens_screens*/)
      : output_(console), keys_(g_wake, output_) {
    interactive_ = keys_.IsConsole() && output_.IsConsole();
    TakeConsole();
  }

  std::string PollKey() override {
    ActOnControl();
    if (EndSeen()) return "";
    output_.Present(/*key_wait=*/true);
    if (output_.TooSmall()) {
      // Keys typed while the window is too small are thrown away, as its message says: typed
      // blind, they would act on a screen nobody sees. Keys from a pipe wait for the screen.
      keys_.WaitUnseen(kPollWaitMs);
      ActOnControl();
      return "";
    }
    keys_.WaitForKey(kPollWaitMs);
    ActOnControl();
    if (std::optional<std::string> key = keys_.TakeKept()) return std::move(*key);
    if (keys_.IsConsole()) return "";
    std::string key = keys_.ReadPipe();
    if (key.empty() && keys_.PipeEnded()) end_seen_.kind = HostEnd::Kind::kInputEnded;
    return key;
  }

  HostEnd PendingEnd() const override { return end_seen_; }
  bool ChildMayHaveWritten() const override { return child_wrote_; }

  void DropTypeAhead() override { keys_.Drop(); }

  bool Interactive() const override { return interactive_ && !output_.Scripted(); }

  void ShowScreen() override { output_.Present(); }

  void Beep() override { output_.Beep(); }

  void Pause(int milliseconds) override {
    output_.Present();
    WaitForSingleObject(g_wake, static_cast<DWORD>(milliseconds));
    ActOnControl();
  }

  ClockReading Now() override {
    SYSTEMTIME utc{};
    GetSystemTime(&utc);
    SYSTEMTIME local{};
    SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
    return ClockReading{local.wYear,
                        local.wMonth,
                        local.wDay,
                        local.wHour,
                        local.wMinute,
                        local.wSecond,
                        local.wMilliseconds / 10,
                        OffsetMinutes(utc, local)};
  }

  std::int64_t MonotonicNanoseconds() override {
    LARGE_INTEGER count{};
    LARGE_INTEGER frequency{};
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    const std::int64_t ticks = count.QuadPart;
    const std::int64_t per_second = frequency.QuadPart;
    return ticks / per_second * 1000000000 + ticks % per_second * 1000000000 / per_second;
  }

  std::int64_t ProcessId() const override {
    return static_cast<std::int64_t>(GetCurrentProcessId());
  }

  std::string DefaultCommandProcessor() const override {
    std::wstring root = EnvironmentValue(L"SystemRoot");
    if (root.empty()) root = L"C:\\Windows";
    return Utf8FromWide(root + L"\\System32\\cmd.exe");
  }

  ChildOutcome Spawn(const std::vector<std::string>& argv) override {
    if (argv.empty()) return SpawnResult::kNotFound;
    output_.Present();
    const std::optional<ConsoleOutput::Picture> before = output_.TakePicture();
    ReleaseConsole(/*resize=*/false);
    g_child_running.store(true);
    const ChildOutcome result = RunChildProcess(argv);
    g_child_running.store(false);
    // Whether the child wrote: the console shows what it showed before, the cursor where it was.
    child_wrote_ = !ConsoleOutput::Alike(before, output_.TakePicture());
    TakeConsole();
    // What the child wrote stays for the user to read until the program clears the screen; and
    // what the console shows now is taken as not known, whatever it was.
    output_.ForgetCells();
    ActOnControl();
    return result;
  }

  void StandardOutput(std::string_view text) override { output_.StandardOutput(text); }

  void StandardError(std::string_view text) override { output_.StandardError(text); }

  void ServeScript() override { output_.ServeScript(); }

  FileError ReadStandardInput(std::size_t max_bytes, std::string& bytes) override {
    return ReadHandle(keys_.Handle(), max_bytes, bytes);
  }

  FileError OutputAll(std::string_view bytes) override { return output_.OutputAll(bytes); }

  HostFile StandardOutputFile() const override { return output_.StandardOutputFile(); }

  int OutputColumns() const override { return output_.Columns(); }

  const CharacterSet& TextCharacterSet() override { return text_set_; }

  PrinterFailure PrintJob(std::string_view bytes) override { return DeliverPrintJob(bytes); }

  [[noreturn]] void End(int exit_code) override {
    output_.PresentLast();
    ReleaseConsole(/*resize=*/true);
    std::exit(exit_code);
  }

  // Ctrl+C, Ctrl+Break or the window closing, after the program closed its files: the screen
  // brought up to date and the console restored, then the end such a key gives a console program.
  [[noreturn]] void Reraise(int signal_number) override {
    output_.Present();
    ReleaseConsole(/*resize=*/true);
    ExitProcess(signal_number == SIGINT || signal_number == SIGBREAK
                    ? static_cast<UINT>(STATUS_CONTROL_C_EXIT)
                    : static_cast<UINT>(128 + signal_number));
  }

 private:
  // The control handler is set up first, before the console is taken.
  struct ControlHandling {
    ControlHandling() {
      g_control_event.store(kNoEvent);
      g_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
      SetConsoleCtrlHandler(OnControl, TRUE);
    }
  };

  void TakeConsole() {
    keys_.Take();
    output_.Take();
  }

  // Gives the console back (for a child, or at the end: resize).
  void ReleaseConsole(bool resize) {
    keys_.Release();
    output_.Release(resize);
  }

  bool EndSeen() const { return end_seen_.kind != HostEnd::Kind::kNone; }

  // What the control handler saw becomes the end the program acts on: Ctrl+C and Ctrl+Break as
  // the interrupt, closing the window or ending the session as a termination.
  void ActOnControl() {
    const DWORD event = g_control_event.load();
    if (event == kNoEvent || end_seen_.kind == HostEnd::Kind::kSignal) return;
    const int signal_number = event == CTRL_C_EVENT       ? SIGINT
                              : event == CTRL_BREAK_EVENT ? SIGBREAK
                                                          : SIGTERM;
    end_seen_ = HostEnd{HostEnd::Kind::kSignal, signal_number};
  }

  ControlHandling control_;
  ConsoleOutput output_;
  ConsoleInput keys_;
  bool interactive_ = false;
  HostEnd end_seen_;
  // Whether the last child may have written in the console.
  bool child_wrote_ = true;
  // Text for scripts is UTF-8, as the program's output to files and pipes is.
  CharacterSet text_set_ = Utf8CharacterSet();
};

}  // namespace

std::unique_ptr<Host> MakeWindowsHost(ConsoleModel& console, bool opens_screens) {
  return std::make_unique<WindowsHost>(console, opens_screens);
}

std::unique_ptr<Host> MakeRealHost(ConsoleModel& console, bool opens_screens) {
  return MakeWindowsHost(console, opens_screens);
}

}  // namespace cuebatch
