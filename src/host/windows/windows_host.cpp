#include "host/windows/windows_host.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>

#include "host/real_host.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/window_fit.h"
#include "host/windows/child_process.h"
#include "host/windows/console_keys.h"
#include "host/windows/console_screen.h"
#include "host/windows/files/whole_files.h"
#include "host/windows/files/wide_text.h"
#include "host/windows/printer_device.h"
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

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// The bytes of a file or pipe on standard input, read as they come.
class PipeInput final : public BufferedByteSource {
 public:
  explicit PipeInput(HANDLE handle) : handle_(handle) {}

  // Waits up to wait_ms for bytes; a pipe cannot be waited on, so it is looked at again after
  // each short sleep.
  void Fill(int wait_ms) override {
    const bool pipe = GetFileType(handle_) == FILE_TYPE_PIPE;
    if (pipe) {
      DWORD available = 0;
      // A pipe that cannot be looked into (wine's, from a POSIX shell) is read as it is: the read
      // waits for the next bytes, or tells that the writer has gone.
      const bool peeked = PeekNamedPipe(handle_, nullptr, 0, nullptr, &available, nullptr) != 0;
      if (!peeked && GetLastError() == ERROR_BROKEN_PIPE) {
        ended_ = true;
        return;
      }
      if (peeked && available == 0) {
        if (wait_ms > 0) Sleep(static_cast<DWORD>(wait_ms));
        return;
      }
    }
    std::uint8_t chunk[256];
    DWORD got = 0;
    if (ReadFile(handle_, chunk, sizeof chunk, &got, nullptr) == 0 || got == 0) {
      ended_ = true;
      return;
    }
    buffer_.insert(buffer_.end(), chunk, chunk + got);
  }

 private:
  HANDLE handle_;
};

// The sizes of a console's window and buffer.
struct ConsoleArea {
  SHORT window_columns = 0;
  SHORT window_rows = 0;
  SHORT buffer_columns = 0;
  SHORT buffer_rows = 0;
  friend bool operator==(const ConsoleArea&, const ConsoleArea&) = default;
};

ConsoleArea Measure(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO now{};
  if (GetConsoleScreenBufferInfo(output, &now) == 0) return {};
  return {static_cast<SHORT>(now.srWindow.Right - now.srWindow.Left + 1),
          static_cast<SHORT>(now.srWindow.Bottom - now.srWindow.Top + 1), now.dwSize.X,
          now.dwSize.Y};
}

// Code page 437 text with line ends as the console prints it.
std::wstring ConsoleLines(std::string_view text) {
  std::wstring wide;
  for (const char c : text) {
    if (c == '\n') wide += L'\r';
    wide += static_cast<wchar_t>(Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  }
  return wide;
}

// The console window and buffer as they were before the program took them.
struct SavedConsole {
  bool valid = false;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  DWORD input_mode = 0;
  DWORD output_mode = 0;
};

// Sets the buffer and window to width x height: the window first made no larger than either
// size, since a buffer cannot be smaller than its window, then the buffer, then the window.
void SizeConsole(HANDLE output, SHORT width, SHORT height) {
  CONSOLE_SCREEN_BUFFER_INFO now{};
  if (GetConsoleScreenBufferInfo(output, &now) == 0) return;
  const SHORT window_width = static_cast<SHORT>(now.srWindow.Right - now.srWindow.Left + 1);
  const SHORT window_height = static_cast<SHORT>(now.srWindow.Bottom - now.srWindow.Top + 1);
  SMALL_RECT small{0, 0, static_cast<SHORT>((window_width < width ? window_width : width) - 1),
                   static_cast<SHORT>((window_height < height ? window_height : height) - 1)};
  SetConsoleWindowInfo(output, TRUE, &small);
  SetConsoleScreenBufferSize(output, COORD{width, height});
  SMALL_RECT full{0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
  SetConsoleWindowInfo(output, TRUE, &full);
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

class WindowsHost final : public Host {
 public:
  WindowsHost(ConsoleModel& console, bool /*opens_screens*/)
      : console_(console),
        input_(GetStdHandle(STD_INPUT_HANDLE)),
        output_(GetStdHandle(STD_OUTPUT_HANDLE)),
        pipe_input_(input_) {
    g_control_event.store(kNoEvent);
    g_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    input_is_console_ = IsConsole(input_);
    output_is_console_ = IsConsole(output_);
    interactive_ = input_is_console_ && output_is_console_;
    SetConsoleCtrlHandler(OnControl, TRUE);
    if (output_is_console_) {
      CONSOLE_SCREEN_BUFFER_INFO info{};
      GetConsoleScreenBufferInfo(output_, &info);
      screen_.emplace(output_, info.wAttributes);
      // What the shell left in the console stays until the program draws.
      screen_->Forget(console_);
    }
    TakeConsole();
  }

  std::string PollKey() override {
    ActOnControl();
    if (EndSeen()) return "";
    Present(/*key_wait=*/true);
    if (screen_ && screen_->TooSmall()) {
      // Keys typed while the window is too small are thrown away, as its message says: typed
      // blind, they would act on a screen nobody sees. Keys from a pipe wait for the screen.
      if (input_is_console_) {
        Wait(kPollWaitMs);
      } else {
        WaitForSingleObject(g_wake, kPollWaitMs);
      }
      keys_.clear();
      ActOnControl();
      return "";
    }
    if (keys_.empty()) Wait(kPollWaitMs);
    ActOnControl();
    if (!keys_.empty()) {
      std::string key = keys_.front();
      keys_.pop_front();
      return key;
    }
    if (input_is_console_) return "";
    std::string key = decoder_.Read(pipe_input_);
    if (key.empty() && pipe_input_.Exhausted()) end_seen_.kind = HostEnd::Kind::kInputEnded;
    return key;
  }

  HostEnd PendingEnd() const override { return end_seen_; }

  void DropTypeAhead() override {
    if (input_is_console_) {
      FlushConsoleInputBuffer(input_);
      // A change of size among the events dropped still counts.
      KeepScreenSize();
    }
    keys_.clear();
    pipe_input_.Clear();
    decoder_.Reset();
  }

  bool Interactive() const override { return interactive_ && !scripted_; }

  void ShowScreen() override { Present(); }

  // The console's bell, as DOS rang it: BEL written to the console, which sounds it (or shows
  // it, as the user set it up) without waiting and without moving the cursor. A console that
  // would print BEL as a character gets kernel32's beep instead.
  void Beep() override {
    if (!output_is_console_) return;
    DWORD mode = 0;
    if (GetConsoleMode(output_, &mode) != 0 && (mode & ENABLE_PROCESSED_OUTPUT) != 0) {
      DWORD written = 0;
      WriteConsoleW(output_, L"\a", 1, &written, nullptr);
      return;
    }
    ::Beep(750, 100);
  }

  void Pause(int milliseconds) override {
    Present();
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
    Present();
    ReleaseConsole(/*resize=*/false);
    g_child_running.store(true);
    const ChildOutcome result = RunChildProcess(argv);
    g_child_running.store(false);
    TakeConsole();
    // The child wrote in the console; what it shows now is not known, and it stays for the
    // user to read until the program clears the screen.
    if (screen_) screen_->ForgetCells(console_);
    ActOnControl();
    return result;
  }

  void StandardOutput(std::string_view text) override {
    Present();
    std::string lines;
    for (const char c : text) {
      if (c == '\n') lines += '\r';
      lines += c;
    }
    if (output_is_console_) {
      const std::wstring wide = WideFromUtf8(lines);
      DWORD written = 0;
      WriteConsoleW(output_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
      if (screen_) screen_->ForgetCells(console_);
      return;
    }
    WriteOut(lines);
  }

  void StandardError(std::string_view text) override {
    Present();
    std::string lines;
    for (const char c : text) {
      if (c == '\n') lines += '\r';
      lines += c;
    }
    WriteAll(GetStdHandle(STD_ERROR_HANDLE), lines);
    if (screen_ && IsConsole(GetStdHandle(STD_ERROR_HANDLE))) screen_->ForgetCells(console_);
  }

  void ServeScript() override {
    Present();
    scripted_ = true;
  }

  FileError ReadStandardInput(std::size_t max_bytes, std::string& bytes) override {
    return ReadHandle(input_, max_bytes, bytes);
  }

  FileError OutputAll(std::string_view bytes) override {
    Present();
    if (!output_is_console_) return WriteHandle(output_, bytes);
    // A console takes characters, not bytes: the UTF-8 text as UTF-16, lines ended CR LF.
    std::string lines;
    for (const char c : bytes) {
      if (c == '\n') lines += '\r';
      lines += c;
    }
    const std::wstring wide = WideFromUtf8(lines);
    DWORD written = 0;
    const bool ok = WriteConsoleW(output_, wide.data(), static_cast<DWORD>(wide.size()), &written,
                                  nullptr) != 0;
    if (screen_) screen_->ForgetCells(console_);
    return ok ? FileError::kNone : FileError::kOther;
  }

  HostFile StandardOutputFile() const override {
    return GetFileType(output_) == FILE_TYPE_DISK ? reinterpret_cast<HostFile>(output_)
                                                  : kNoHostFile;
  }

  // The window's width as it was before the program sized the console for its screens.
  int OutputColumns() const override {
    if (!output_is_console_ || !saved_.valid) return 0;
    return saved_.info.srWindow.Right - saved_.info.srWindow.Left + 1;
  }

  const CharacterSet& TextCharacterSet() override { return text_set_; }

  void PrintJob(std::string_view bytes) override { DeliverPrintJob(bytes); }

  [[noreturn]] void End(int exit_code) override {
    if (screen_ && screen_->TooSmall()) {
      // Too small for the screen: what the program printed last (the help, say) comes as
      // plain lines below the message, or at the cursor.
      const std::wstring lines = ConsoleLines(console_.TakeTranscript());
      DWORD written = 0;
      WriteConsoleW(output_, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
    } else {
      Present();
    }
    ReleaseConsole(/*resize=*/true);
    std::exit(exit_code);
  }

  // Ctrl+C, Ctrl+Break or the window closing, after the program closed its files: the screen
  // brought up to date and the console restored, then the end such a key gives a console program.
  [[noreturn]] void Reraise(int signal_number) override {
    Present();
    ReleaseConsole(/*resize=*/true);
    ExitProcess(signal_number == SIGINT || signal_number == SIGBREAK
                    ? static_cast<UINT>(STATUS_CONTROL_C_EXIT)
                    : static_cast<UINT>(128 + signal_number));
  }

 private:
  // Brings the screen up to date: the changed cells in a console; otherwise the changed rows as
  // lines, at a key wait once a wait; while the program answers a script, the printed text on
  // standard error.
  void Present(bool key_wait = false) {
    if (scripted_) {
      console_.TakeChangedRows();  // not needed for a script, and not to grow
      const std::string text = console_.TakeTranscript();
      if (!text.empty()) StandardError(Cp437ToUtf8(text));
      return;
    }
    if (!screen_) {
      std::string utf8;
      for (const std::string& row :
           key_wait ? console_.TakeRowsAtKeyWait() : console_.TakeChangedRows()) {
        for (const char c : row) AppendUtf8(utf8, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
        utf8 += "\r\n";
      }
      WriteOut(utf8);
      console_.TakeTranscript();  // not needed without a console, and not to grow
      return;
    }
    console_.TakeChangedRows();  // not needed in a console, and not to grow
    console_.TakeTranscript();
    screen_->Present(console_);
  }

  void WriteOut(std::string_view bytes) { WriteAll(output_, bytes); }

  static void WriteAll(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
      DWORD written = 0;
      if (WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ==
              0 ||
          written == 0) {
        return;  // the file or pipe has gone: nothing more can be shown
      }
      bytes.remove_prefix(written);
    }
  }

  // Waits up to milliseconds for a key or a control event, and takes the keys that came.
  void Wait(DWORD milliseconds) {
    if (!input_is_console_) {
      if (pipe_input_.Buffered() || pipe_input_.Exhausted()) return;
      const DWORD waited = WaitForSingleObject(g_wake, 0);
      if (waited != WAIT_OBJECT_0) pipe_input_.Fill(static_cast<int>(milliseconds));
      return;
    }
    HANDLE handles[2] = {g_wake, input_};
    const DWORD waited = WaitForMultipleObjects(2, handles, FALSE, milliseconds);
    if (waited == WAIT_OBJECT_0 + 1) TakeConsoleKeys();
  }

  void TakeConsoleKeys() {
    INPUT_RECORD records[64];
    DWORD count = 0;
    if (GetNumberOfConsoleInputEvents(input_, &count) == 0 || count == 0) return;
    if (ReadConsoleInputW(input_, records, 64, &count) == 0) return;
    for (DWORD i = 0; i < count; ++i) {
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
        KeepScreenSize();
        continue;
      }
      if (records[i].EventType != KEY_EVENT) continue;
      if (screen_ && screen_->TooSmall()) continue;  // thrown away, as the message says
      const KEY_EVENT_RECORD& event = records[i].Event.KeyEvent;
      const std::string key = ConsoleKeyText(event);
      if (key.empty()) continue;
      for (WORD n = 0; n < (event.wRepeatCount == 0 ? 1 : event.wRepeatCount); ++n) {
        keys_.push_back(key);
      }
    }
  }

  void TakeConsole() {
    if (input_is_console_ && !saved_.valid) GetConsoleMode(input_, &saved_.input_mode);
    if (output_is_console_ && !saved_.valid) {
      GetConsoleMode(output_, &saved_.output_mode);
      GetConsoleScreenBufferInfo(output_, &saved_.info);
    }
    saved_.valid = true;
    // Keys one by one, not echoed; Ctrl+C still reaches the control handler.
    if (input_is_console_) SetConsoleMode(input_, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT);
    if (output_is_console_) {
      KeepScreenSize();
      sized_ = true;
    }
  }

  // Keeps the console at 80 x 25. A size the program has not met yet (the start, the user
  // resizing the window, a child that changed it) is set back to 80 x 25 once. A console that
  // keeps another size or puts it back (a maximised or docked window, Windows Terminal) is
  // shown in as window_fit.h says: down to 80 x 19 a band of the rows, a smaller one a message.
  void KeepScreenSize() {
    if (!screen_) return;
    ConsoleArea now = Measure(output_);
    if (now == shown_area_) return;  // nothing new: the program's own change, told back
    if (now != restored_from_) {
      restored_from_ = now;
      SizeConsole(output_, kScreenColumns, kScreenRows);
      now = Measure(output_);
    }
    shown_area_ = now;
    screen_->Resize(now.window_columns, now.window_rows);
  }

  // Gives the console modes back (for a child, or at the end); at the end the buffer and window
  // get their size again, the window at the top, where the program's last screen stays.
  void ReleaseConsole(bool resize) {
    if (!saved_.valid) return;
    if (input_is_console_) SetConsoleMode(input_, saved_.input_mode);
    if (output_is_console_) {
      SetConsoleMode(output_, saved_.output_mode);
      SetConsoleTextAttribute(output_, saved_.info.wAttributes);
      if (resize && sized_) {
        const COORD size = saved_.info.dwSize;
        const SHORT width =
            static_cast<SHORT>(saved_.info.srWindow.Right - saved_.info.srWindow.Left + 1);
        const SHORT height =
            static_cast<SHORT>(saved_.info.srWindow.Bottom - saved_.info.srWindow.Top + 1);
        SMALL_RECT small{0, 0,
                         static_cast<SHORT>((width < kScreenColumns ? width : kScreenColumns) - 1),
                         static_cast<SHORT>((height < kScreenRows ? height : kScreenRows) - 1)};
        SetConsoleWindowInfo(output_, TRUE, &small);
        SetConsoleScreenBufferSize(output_, size);
        SMALL_RECT window{0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
        SetConsoleWindowInfo(output_, TRUE, &window);
        sized_ = false;
      }
    }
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

  // The screen shown.
  ConsoleModel& console_;
  HANDLE input_;
  HANDLE output_;
  PipeInput pipe_input_;
  KeyDecoder decoder_;
  std::deque<std::string> keys_;
  std::optional<ConsoleScreen> screen_;
  SavedConsole saved_;
  bool input_is_console_ = false;
  bool output_is_console_ = false;
  bool interactive_ = false;
  bool sized_ = false;
  // The console as the screen is shown in it, and the last size set back to 80 x 25.
  ConsoleArea shown_area_;
  ConsoleArea restored_from_;
  HostEnd end_seen_;
  // Answering a script: printed lines go to standard error, and nobody is at the keyboard.
  bool scripted_ = false;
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
