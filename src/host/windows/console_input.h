// The Windows host's keys: from a console, its input events (console_keys.h), a change of the
// window's size among them told to the output; from a file or pipe, its bytes, decoded as on a
// terminal (key_decoder.h).
#pragma once

#include <windows.h>

#include <deque>
#include <optional>
#include <string>

#include "host/terminal/key_decoder.h"
#include "host/windows/console_output.h"

namespace cuebatch {

// The bytes of a file or pipe on standard input, read as they come.
class PipeInput final : public BufferedByteSource {
 public:
  explicit PipeInput(HANDLE handle) : handle_(handle) {}

  // Waits up to wait_ms for bytes; a pipe cannot be waited on, so it is looked at again after
  // each short sleep.
  void Fill(int wait_ms) override;

 private:
  HANDLE handle_;
};

class ConsoleInput {
 public:
  // wake: the event set when the program is to look at a control event. The window's size
  // changes are told to output.
  ConsoleInput(HANDLE wake, ConsoleOutput& output);
  ConsoleInput(const ConsoleInput&) = delete;
  ConsoleInput& operator=(const ConsoleInput&) = delete;

  bool IsConsole() const { return is_console_; }
  HANDLE Handle() const { return input_; }

  // Keys one by one, not echoed (the mode saved the first time); Ctrl+C still reaches the
  // control handler.
  void Take();
  // The console's input mode given back.
  void Release();

  // Waits up to milliseconds for a key or a control event, when no key is kept.
  void WaitForKey(DWORD milliseconds);
  // Waits as WaitForKey does while nobody sees the screen: the keys typed meanwhile are thrown
  // away; keys from a pipe wait for the screen.
  void WaitUnseen(DWORD milliseconds);
  // A key from the console taken already, if one is kept.
  std::optional<std::string> TakeKept();
  // One key from a file or pipe: "" when the bytes made none.
  std::string ReadPipe() { return decoder_.Read(pipe_input_); }
  // The file or pipe has ended and every byte of it has been taken.
  bool PipeEnded() const { return pipe_input_.Exhausted(); }
  // Drops keys typed ahead.
  void Drop();

 private:
  void Wait(DWORD milliseconds);
  void TakeConsoleKeys();

  HANDLE wake_;
  ConsoleOutput& output_;
  HANDLE input_;
  bool is_console_ = false;
  PipeInput pipe_input_;
  KeyDecoder decoder_;
  std::deque<std::string> keys_;
  bool saved_ = false;
  DWORD saved_mode_ = 0;
};

}  // namespace cuebatch
