#include "host/windows/console_output.h"

#include <cstring>

#include "host/windows/files/whole_files.h"
#include "host/windows/files/wide_text.h"
#include "platform/console/console.h"
#include "platform/text.h"

namespace cuebatch {
namespace {

// Code page 437 text with line ends as the console prints it.
std::wstring ConsoleLines(std::string_view text) {
  std::wstring wide;
  for (const char c : text) {
    if (c == '\n') wide += L'\r';
    wide += static_cast<wchar_t>(Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  }
  return wide;
}

// Text with its lines ended CR LF.
std::string CrLfLines(std::string_view text) {
  std::string lines;
  for (const char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return lines;
}

void WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) == 0 ||
        written == 0) {
      return;  // the file or pipe has gone: nothing more can be shown
    }
    bytes.remove_prefix(written);
  }
}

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

}  // namespace

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

ConsoleOutput::ConsoleOutput(ConsoleModel& console)
    : console_(console), output_(GetStdHandle(STD_OUTPUT_HANDLE)) {
  is_console_ = cuebatch::IsConsole(output_);
  if (is_console_) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(output_, &info);
    screen_.emplace(output_, info.wAttributes);
    // What the shell left in the console stays until the program draws.
    screen_->Forget(console_);
  }
}

ConsoleOutput::Area ConsoleOutput::Measure(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO now{};
  if (GetConsoleScreenBufferInfo(output, &now) == 0) return {};
  return {static_cast<SHORT>(now.srWindow.Right - now.srWindow.Left + 1),
          static_cast<SHORT>(now.srWindow.Bottom - now.srWindow.Top + 1), now.dwSize.X,
          now.dwSize.Y};
}

void ConsoleOutput::Present(bool key_wait) {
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
    WriteAll(output_, utf8);
    console_.TakeTranscript();  // not needed without a console, and not to grow
    return;
  }
  console_.TakeChangedRows();  // not needed in a console, and not to grow
  console_.TakeTranscript();
  screen_->Present(console_);
}

void ConsoleOutput::PresentLast() {
  if (!TooSmall()) return Present();
  const std::wstring lines = ConsoleLines(console_.TakeTranscript());
  DWORD written = 0;
  WriteConsoleW(output_, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
}

// The console's bell, as DOS rang it: BEL written to the console, which sounds it (or shows it,
// as the user set it up) without waiting and without moving the cursor. A console that would
// print BEL as a character gets kernel32's beep instead.
void ConsoleOutput::Beep() {
  if (!is_console_) return;
  DWORD mode = 0;
  if (GetConsoleMode(output_, &mode) != 0 && (mode & ENABLE_PROCESSED_OUTPUT) != 0) {
    DWORD written = 0;
    WriteConsoleW(output_, L"\a", 1, &written, nullptr);
    return;
  }
  ::Beep(750, 100);
}

void ConsoleOutput::Take() {
  if (is_console_ && !saved_) {
    GetConsoleMode(output_, &saved_mode_);
    GetConsoleScreenBufferInfo(output_, &saved_info_);
  }
  saved_ = true;
  if (is_console_) {
    KeepScreenSize();
    sized_ = true;
  }
}

void ConsoleOutput::Release(bool resize) {
  if (!saved_ || !is_console_) return;
  SetConsoleMode(output_, saved_mode_);
  SetConsoleTextAttribute(output_, saved_info_.wAttributes);
  if (!resize || !sized_) return;
  const COORD size = saved_info_.dwSize;
  const SHORT width =
      static_cast<SHORT>(saved_info_.srWindow.Right - saved_info_.srWindow.Left + 1);
  const SHORT height =
      static_cast<SHORT>(saved_info_.srWindow.Bottom - saved_info_.srWindow.Top + 1);
  SMALL_RECT small{0, 0, static_cast<SHORT>((width < kScreenColumns ? width : kScreenColumns) - 1),
                   static_cast<SHORT>((height < kScreenRows ? height : kScreenRows) - 1)};
  SetConsoleWindowInfo(output_, TRUE, &small);
  SetConsoleScreenBufferSize(output_, size);
  SMALL_RECT window{0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
  SetConsoleWindowInfo(output_, TRUE, &window);
  sized_ = false;
}

// Keeps the console at 80 x 25. A size the program has not met yet (the start, the user resizing
// the window, a child that changed it) is set back to 80 x 25 once. A console that keeps another
// size or puts it back (a maximised or docked window, Windows Terminal) is shown in as
// window_fit.h says: down to 80 x 19 a band of the rows, a smaller one a message.
void ConsoleOutput::KeepScreenSize() {
  if (!screen_) return;
  Area now = Measure(output_);
  if (now == shown_area_) return;  // nothing new: the program's own change, told back
  if (now != restored_from_) {
    restored_from_ = now;
    SizeConsole(output_, kScreenColumns, kScreenRows);
    now = Measure(output_);
  }
  shown_area_ = now;
  screen_->Resize(now.window_columns, now.window_rows);
}

void ConsoleOutput::ForgetCells() {
  if (screen_) screen_->ForgetCells(console_);
}

std::optional<ConsoleOutput::Picture> ConsoleOutput::TakePicture() const {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!is_console_ || GetConsoleScreenBufferInfo(output_, &info) == 0) return std::nullopt;
  Picture picture;
  picture.window = info.srWindow;
  picture.cursor = info.dwCursorPosition;
  const COORD size{static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
                   static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
  picture.cells.resize(static_cast<std::size_t>(size.X) * static_cast<std::size_t>(size.Y));
  SMALL_RECT region = info.srWindow;
  if (ReadConsoleOutputW(output_, picture.cells.data(), size, COORD{0, 0}, &region) == 0) {
    return std::nullopt;
  }
  return picture;
}

bool ConsoleOutput::Alike(const std::optional<Picture>& before,
                          const std::optional<Picture>& after) {
  if (!before || !after) return false;
  const auto same_rect = [](const SMALL_RECT& a, const SMALL_RECT& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
  };
  return same_rect(before->window, after->window) && before->cursor.X == after->cursor.X &&
         before->cursor.Y == after->cursor.Y && before->cells.size() == after->cells.size() &&
         std::memcmp(before->cells.data(), after->cells.data(),
                     before->cells.size() * sizeof(CHAR_INFO)) == 0;
}

void ConsoleOutput::StandardOutput(std::string_view text) {
  Present();
  const std::string lines = CrLfLines(text);
  if (is_console_) {
    const std::wstring wide = WideFromUtf8(lines);
    DWORD written = 0;
    WriteConsoleW(output_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    ForgetCells();
    return;
  }
  WriteAll(output_, lines);
}

void ConsoleOutput::StandardError(std::string_view text) {
  Present();
  WriteAll(GetStdHandle(STD_ERROR_HANDLE), CrLfLines(text));
  if (cuebatch::IsConsole(GetStdHandle(STD_ERROR_HANDLE))) ForgetCells();
}

FileError ConsoleOutput::OutputAll(std::string_view bytes) {
  Present();
  if (!is_console_) return WriteHandle(output_, bytes);
  // A console takes characters, not bytes: the UTF-8 text as UTF-16, lines ended CR LF.
  const std::wstring wide = WideFromUtf8(CrLfLines(bytes));
  DWORD written = 0;
  const bool ok =
      WriteConsoleW(output_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
  ForgetCells();
  return ok ? FileError::kNone : FileError::kOther;
}

HostFile ConsoleOutput::StandardOutputFile() const {
  return GetFileType(output_) == FILE_TYPE_DISK ? reinterpret_cast<HostFile>(output_) : kNoHostFile;
}

int ConsoleOutput::Columns() const {
  if (!is_console_ || !saved_) return 0;
  return saved_info_.srWindow.Right - saved_info_.srWindow.Left + 1;
}

void ConsoleOutput::ServeScript() {
  Present();
  scripted_ = true;
}

}  // namespace cuebatch
