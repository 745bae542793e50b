#include "e2e/windows/console_driver.h"

#include <thread>

#include "platform/text.h"

namespace cuebatch::testing {
namespace {

using Clock = std::chrono::steady_clock;

std::wstring Widen(const std::string& text) {
  std::wstring wide;
  for (const char c : text) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return wide;
}

std::wstring Quoted(const std::wstring& text) {
  return L"\"" + text + L"\"";
}

// Sizes the buffer and the window (at most window_rows high) of a console: the window first
// shrunk, since a buffer cannot be smaller than its window.
void SizeConsole(HANDLE output, ConsoleSize buffer, int window_rows) {
  SMALL_RECT corner{0, 0, 0, 0};
  SetConsoleWindowInfo(output, TRUE, &corner);
  SetConsoleScreenBufferSize(
      output, COORD{static_cast<SHORT>(buffer.columns), static_cast<SHORT>(buffer.rows)});
  SMALL_RECT window{
      0, 0, static_cast<SHORT>(buffer.columns - 1),
      static_cast<SHORT>((buffer.rows < window_rows ? buffer.rows : window_rows) - 1)};
  SetConsoleWindowInfo(output, TRUE, &window);
}

}  // namespace

ConsoleProgram::ConsoleProgram(const std::filesystem::path& program,
                               const std::vector<std::string>& arguments,
                               const std::filesystem::path& directory, ConsoleSize size) {
  // The driver's own console, if it has one, is left before the new one is joined.
  FreeConsole();
  // A holder process without a window owns the console; the driver attaches to it and sizes
  // it before the program starts, so that what the program gives back at its end is known.
  std::wstring holder_line = Quoted(std::filesystem::path(CUEBATCH_CONSOLE_HOLDER).wstring());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (CreateProcessW(nullptr, holder_line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                     nullptr, nullptr, &startup, &info) == 0) {
    return;
  }
  CloseHandle(info.hThread);
  holder_ = info.hProcess;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!attached_ && Clock::now() < deadline) {
    attached_ = AttachConsole(info.dwProcessId) != 0;
    if (!attached_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!attached_) return;
  input_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
  output_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  SizeConsole(output_, size, 25);
  if (program.empty()) return;  // the console alone
  // The program shares the console the driver is attached to.
  std::wstring line = Quoted(program.wstring());
  for (const std::string& argument : arguments) line += L" " + Widen(argument);
  if (CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                     directory.wstring().c_str(), &startup, &info) == 0) {
    return;
  }
  CloseHandle(info.hThread);
  process_ = info.hProcess;
  // The driver must not end on the Ctrl+C it sends the program. (Set only now: a child would
  // inherit it, and ignore Ctrl+C too.)
  SetConsoleCtrlHandler(nullptr, TRUE);
}

ConsoleProgram::~ConsoleProgram() {
  ReleaseSize();
  if (process_ != nullptr) {
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) {
      TerminateProcess(process_, 1);
      WaitForSingleObject(process_, 5000);
    }
    CloseHandle(process_);
  }
  if (holder_ != nullptr) {
    TerminateProcess(holder_, 0);
    WaitForSingleObject(holder_, 5000);
    CloseHandle(holder_);
  }
  if (input_ != INVALID_HANDLE_VALUE) CloseHandle(input_);
  if (output_ != INVALID_HANDLE_VALUE) CloseHandle(output_);
  if (attached_) {
    FreeConsole();
    SetConsoleCtrlHandler(nullptr, FALSE);
  }
}

void ConsoleProgram::WriteKey(wchar_t character, WORD virtual_key, WORD scan_code,
                              DWORD control_state) {
  INPUT_RECORD records[2]{};
  for (int i = 0; i < 2; ++i) {
    records[i].EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    key.bKeyDown = i == 0 ? TRUE : FALSE;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = virtual_key;
    key.wVirtualScanCode = scan_code;
    key.uChar.UnicodeChar = character;
    key.dwControlKeyState = control_state;
  }
  DWORD written = 0;
  WriteConsoleInputW(input_, records, 2, &written);
}

void ConsoleProgram::Type(std::string_view text) {
  for (const char c : text) {
    const wchar_t character = static_cast<wchar_t>(Cp437CodePoint(static_cast<std::uint8_t>(c)));
    const SHORT scan = VkKeyScanW(character);
    const WORD virtual_key = scan == -1 ? 0 : static_cast<WORD>(scan & 0xFF);
    const DWORD state = scan != -1 && (scan & 0x100) != 0 ? SHIFT_PRESSED : 0;
    WriteKey(character, virtual_key, static_cast<WORD>(MapVirtualKeyW(virtual_key, 0)), state);
  }
}

void ConsoleProgram::Press(WORD virtual_key, WORD scan_code, DWORD control_state) {
  WriteKey(0, virtual_key, scan_code, control_state);
}

void ConsoleProgram::InterruptWithCtrlC() {
  GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
}

std::string ConsoleProgram::Row(int row) const {
  CHAR_INFO cells[80]{};
  SMALL_RECT region{0, static_cast<SHORT>(row - 1), 79, static_cast<SHORT>(row - 1)};
  if (ReadConsoleOutputW(output_, cells, COORD{80, 1}, COORD{0, 0}, &region) == 0) return {};
  std::string text;
  for (const CHAR_INFO& cell : cells) {
    const auto byte = UnicodeToCp437(cell.Char.UnicodeChar);
    text += byte ? static_cast<char>(*byte) : '?';
  }
  return text;
}

std::string ConsoleProgram::Colors(int row) const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  CHAR_INFO cells[80]{};
  SMALL_RECT region{0, static_cast<SHORT>(row - 1), 79, static_cast<SHORT>(row - 1)};
  if (ReadConsoleOutputW(output_, cells, COORD{80, 1}, COORD{0, 0}, &region) == 0) return {};
  std::string colours;
  for (const CHAR_INFO& cell : cells) colours += kHex[cell.Attributes & 15];
  return colours;
}

ConsoleCell ConsoleProgram::CellAt(int row, int column) const {
  CHAR_INFO cell{};
  SMALL_RECT region{static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1),
                    static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)};
  if (ReadConsoleOutputW(output_, &cell, COORD{1, 1}, COORD{0, 0}, &region) == 0) return {};
  const auto byte = UnicodeToCp437(cell.Char.UnicodeChar);
  return {byte ? *byte : static_cast<std::uint8_t>('?'), cell.Attributes & 0xFF};
}

std::vector<ConsoleCell> ConsoleProgram::RowCells(int row) const {
  CHAR_INFO cells[80]{};
  SMALL_RECT region{0, static_cast<SHORT>(row - 1), 79, static_cast<SHORT>(row - 1)};
  std::vector<ConsoleCell> row_cells(80);
  if (ReadConsoleOutputW(output_, cells, COORD{80, 1}, COORD{0, 0}, &region) == 0) {
    return row_cells;
  }
  for (int column = 0; column < 80; ++column) {
    const auto byte = UnicodeToCp437(cells[column].Char.UnicodeChar);
    row_cells[column] = {byte ? *byte : static_cast<std::uint8_t>('?'),
                         cells[column].Attributes & 0xFF};
  }
  return row_cells;
}

std::string ConsoleProgram::Screen() const {
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += Row(row) + "\n";
  return screen;
}

bool ConsoleProgram::WaitForText(int row, int column, std::string_view text,
                                 std::chrono::milliseconds timeout) const {
  const auto deadline = Clock::now() + timeout;
  do {
    const std::string shown = Row(row);
    if (shown.size() >= column - 1 + text.size() && shown.substr(column - 1, text.size()) == text) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (Clock::now() < deadline);
  return false;
}

bool ConsoleProgram::WaitForScreenText(std::string_view text,
                                       std::chrono::milliseconds timeout) const {
  const auto deadline = Clock::now() + timeout;
  do {
    if (Screen().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (Clock::now() < deadline);
  return false;
}

ConsoleSize ConsoleProgram::BufferSize() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(output_, &info) == 0) return {};
  return {info.dwSize.X, info.dwSize.Y};
}

ConsoleSize ConsoleProgram::WindowSize() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(output_, &info) == 0) return {};
  return {info.srWindow.Right - info.srWindow.Left + 1,
          info.srWindow.Bottom - info.srWindow.Top + 1};
}

void ConsoleProgram::Resize(ConsoleSize size) {
  SizeConsole(output_, size, size.rows);
}

void ConsoleProgram::HoldSize(ConsoleSize size) {
  ReleaseSize();
  Resize(size);
  holding_ = true;
  holder_thread_ = std::thread([this, size] {
    while (holding_) {
      if (BufferSize() != size || WindowSize() != size) Resize(size);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
}

void ConsoleProgram::ReleaseSize() {
  holding_ = false;
  if (holder_thread_.joinable()) holder_thread_.join();
}

bool ConsoleProgram::WaitForKeysTaken(std::chrono::milliseconds timeout) const {
  return WaitUntil(
      [this] {
        DWORD waiting = 0;
        return GetNumberOfConsoleInputEvents(input_, &waiting) != 0 && waiting == 0;
      },
      timeout);
}

bool ConsoleProgram::WaitUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  do {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (Clock::now() < deadline);
  return false;
}

DWORD ConsoleProgram::InputMode() const {
  DWORD mode = 0;
  GetConsoleMode(input_, &mode);
  return mode;
}

int ConsoleProgram::WaitForExit(std::chrono::milliseconds timeout) {
  if (process_ == nullptr) return -1;
  if (WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 5000);
    return -1;
  }
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return static_cast<int>(code);
}

}  // namespace cuebatch::testing
