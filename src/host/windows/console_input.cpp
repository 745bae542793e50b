#include "host/windows/console_input.h"

#include "host/windows/console_keys.h"

namespace cuebatch {

void PipeInput::Fill(int wait_ms) {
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

ConsoleInput::ConsoleInput(HANDLE wake, ConsoleOutput& output)
    : wake_(wake),
      output_(output),
      input_(GetStdHandle(STD_INPUT_HANDLE)),
      is_console_(cuebatch::IsConsole(input_)),
      pipe_input_(input_) {}

void ConsoleInput::Take() {
  if (is_console_ && !saved_) GetConsoleMode(input_, &saved_mode_);
  saved_ = true;
  if (is_console_) SetConsoleMode(input_, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT);
}

void ConsoleInput::Release() {
  if (saved_ && is_console_) SetConsoleMode(input_, saved_mode_);
}

void ConsoleInput::WaitForKey(DWORD milliseconds) {
  if (keys_.empty()) Wait(milliseconds);
}

void ConsoleInput::WaitUnseen(DWORD milliseconds) {
  if (is_console_) {
    Wait(milliseconds);
  } else {
    WaitForSingleObject(wake_, milliseconds);
  }
  keys_.clear();
}

std::optional<std::string> ConsoleInput::TakeKept() {
  if (keys_.empty()) return std::nullopt;
  std::string key = keys_.front();
  keys_.pop_front();
  return key;
}

void ConsoleInput::Drop() {
  if (is_console_) {
    FlushConsoleInputBuffer(input_);
    // A change of size among the events dropped still counts.
    output_.KeepScreenSize();
  }
  keys_.clear();
  pipe_input_.Clear();
  decoder_.Reset();
}

// Waits up to milliseconds for a key or a control event, and takes the keys that came.
void ConsoleInput::Wait(DWORD milliseconds) {
  if (!is_console_) {
    if (pipe_input_.Buffered() || pipe_input_.Exhausted()) return;
    const DWORD waited = WaitForSingleObject(wake_, 0);
    if (waited != WAIT_OBJECT_0) pipe_input_.Fill(static_cast<int>(milliseconds));
    return;
  }
  HANDLE handles[2] = {wake_, input_};
  const DWORD waited = WaitForMultipleObjects(2, handles, FALSE, milliseconds);
  if (waited == WAIT_OBJECT_0 + 1) TakeConsoleKeys();
}

void ConsoleInput::TakeConsoleKeys() {
  INPUT_RECORD records[64];
  DWORD count = 0;
  if (GetNumberOfConsoleInputEvents(input_, &count) == 0 || count == 0) return;
  if (ReadConsoleInputW(input_, records, 64, &count) == 0) return;
  for (DWORD i = 0; i < count; ++i) {
    if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
      output_.KeepScreenSize();
      continue;
    }
    if (records[i].EventType != KEY_EVENT) continue;
    if (output_.TooSmall()) continue;  // thrown away, as the message says
    const KEY_EVENT_RECORD& event = records[i].Event.KeyEvent;
    const std::string key = ConsoleKeyText(event);
    if (key.empty()) continue;
    for (WORD n = 0; n < (event.wRepeatCount == 0 ? 1 : event.wRepeatCount); ++n) {
      keys_.push_back(key);
    }
  }
}

}  // namespace cuebatch
