// Drives the built cuebatch.exe in a console of its own, the way a person at the keyboard would:
// the console is made without a window (CREATE_NO_WINDOW, by a small holder program), the
// driver attaches to it (AttachConsole) and starts the program in it,
// types keys into the console's input with WriteConsoleInputW and reads the cells and their
// colours back with ReadConsoleOutputW. This needs no window system, so it runs headless under
// wine as on Windows. A program that outlives its time is killed.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace cuebatch::testing {

struct ConsoleSize {
  int columns = 0;
  int rows = 0;
  friend bool operator==(const ConsoleSize&, const ConsoleSize&) = default;
  friend std::ostream& operator<<(std::ostream& out, const ConsoleSize& size) {
    return out << size.columns << " x " << size.rows;
  }
};

// One cell of the console: its character in code page 437 ('?' for one it lacks) and its
// attribute (the DOS colour byte).
struct ConsoleCell {
  std::uint8_t ch = 0;
  int attribute = 0;
};

class ConsoleProgram {
 public:
  // Starts program with arguments in directory, in a new console of the given buffer size (with
  // an empty program, only the console is made).
  ConsoleProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& directory, ConsoleSize size = {80, 150});
  ~ConsoleProgram();
  ConsoleProgram(const ConsoleProgram&) = delete;
  ConsoleProgram& operator=(const ConsoleProgram&) = delete;

  bool Started() const { return process_ != nullptr && attached_; }
  // The console alone, when the program path is empty: its output, for writing to it directly.
  bool Attached() const { return attached_; }
  HANDLE Output() const { return output_; }

  // Types text, one key per byte (code page 437; "\r" is Enter).
  void Type(std::string_view text);
  // Presses a key without a character (a virtual key and its scan code).
  void Press(WORD virtual_key, WORD scan_code, DWORD control_state = 0);
  // Sends Ctrl+C to the console, as the keyboard would.
  void InterruptWithCtrlC();

  // Row 1-25 of the console as code page 437 text, and its foreground colours as hex digits.
  std::string Row(int row) const;
  std::string Colors(int row) const;
  ConsoleCell CellAt(int row, int column) const;
  // The 80 cells of row 1-25 (blank ones past the console's width).
  std::vector<ConsoleCell> RowCells(int row) const;
  // The screen's rows joined by newlines (for failure messages).
  std::string Screen() const;
  // Waits until text stands at row, column (both from 1); false on timeout.
  bool WaitForText(int row, int column, std::string_view text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;
  // Waits until text stands anywhere on the screen; false on timeout.
  bool WaitForScreenText(std::string_view text,
                         std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;

  ConsoleSize BufferSize() const;
  ConsoleSize WindowSize() const;
  DWORD InputMode() const;

  // Resizes the console's window and buffer to size, as a user dragging its window does where
  // the buffer follows the window (Windows 10's console).
  void Resize(ConsoleSize size);
  // Holds the console at size from now on: every change the program makes is put back at once,
  // as a console does that will not take another size (a maximised or docked window, Windows
  // Terminal, which sizes the buffer to its own window). ReleaseSize stops it.
  void HoldSize(ConsoleSize size);
  void ReleaseSize();
  // Waits until the program has read every key typed so far; false on timeout.
  bool WaitForKeysTaken(std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;
  // Waits until done() holds, looking again every few milliseconds; false on timeout.
  static bool WaitUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds timeout = std::chrono::seconds(60));

  // Waits for the program to end and returns its exit code; kills it after the timeout and
  // returns -1.
  int WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(60));

 private:
  void WriteKey(wchar_t character, WORD virtual_key, WORD scan_code, DWORD control_state);

  HANDLE holder_ = nullptr;
  HANDLE process_ = nullptr;
  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE output_ = INVALID_HANDLE_VALUE;
  bool attached_ = false;
  std::thread holder_thread_;
  std::atomic<bool> holding_{false};
};

}  // namespace cuebatch::testing
