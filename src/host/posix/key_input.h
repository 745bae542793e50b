// The POSIX host's keys: the bytes of standard input, read as they come, decoded into keys
// (key_decoder.h) from what a terminal's keys send, or, from a pipe or file, its bytes the keys,
// decoded the same way. It asks the terminal its questions (where the cursor is, what its
// background is) and takes the answers from among the keys, keeping the keys typed meanwhile.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/terminal/glyph_set.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/terminal_caps.h"

namespace cuebatch {

// The bytes of standard input, read as they come; poll tells when there are some.
class InputSource final : public BufferedByteSource {
 public:
  explicit InputSource(int fd) : fd_(fd) {}

  // Takes and drops every byte that has come.
  void Discard() {
    while (Next(0)) {
    }
  }

 private:
  void Fill(int wait_ms) override;

  int fd_;
};

class KeyInput {
 public:
  KeyInput();

  // The keys of a terminal with these capabilities, the screen drawn on it: its own sequences,
  // and the questions it answers.
  void UseTerminal(const TerminalCaps& caps);
  // Told what the terminal answers of its background: whether it is light.
  void OnBackground(std::function<void(bool light)> tell) { on_background_ = std::move(tell); }

  bool FromTerminal() const { return is_tty_; }
  bool Taken() const { return taken_; }
  // The keys become the program's; typed text comes in the locale's set (lines).
  void Take(const GlyphSet& lines);

  // Waits up to milliseconds for a key (when watch_input) or a signal; true when the input has
  // something to read (or has ended).
  bool Wait(int milliseconds, bool watch_input);
  // Waits as Wait does while nobody sees the screen: keys typed at a terminal meanwhile are
  // thrown away; keys from a pipe wait for the screen.
  void WaitUnseen(int milliseconds);
  // A key typed while the program waited for the terminal's answer, if one is kept.
  std::optional<std::string> TakeTyped();
  // Whether a key can be read without waiting: one byte the decoder holds back (the key after an
  // Esc that came with it) or bytes read already.
  bool Ready() const { return decoder_.HasHeld() || input_.Buffered(); }
  // One key ("" when the bytes made none), the terminal's answers among them taken.
  std::string Read();
  // Every byte of the input has been taken (it has ended).
  bool Exhausted() const { return input_.Exhausted(); }
  // No key can come any more: the input has ended and the decoder holds nothing back.
  bool Ended() const { return input_.Exhausted() && !decoder_.HasHeld(); }
  // Drops keys typed ahead.
  void Drop();

  // The question for the terminal's background, to be written once a screen is drawn and the
  // keys are the program's (so that the answer is not echoed): "" when it is not to be asked, or
  // was asked before. Nothing waits for the answer; it is taken whenever it comes among the keys.
  std::string AskBackground();
  // Whether the terminal can be asked where its cursor is.
  bool CanAskCursor() const;
  // The question for the cursor, to be written before AwaitCursor.
  std::string AskCursor();
  // The terminal's answer to the last cursor question; none when it gave none in time.
  std::optional<CursorPosition> AwaitCursor();
  // The answers to questions still open, waited for while their time lasts (before the terminal
  // is handed over, where they would reach a child as its input).
  void AwaitOpenAnswers();

 private:
  using Clock = std::chrono::steady_clock;

  void TakeAnswers();
  void ReadUntil(Clock::time_point deadline, const std::function<bool()>& done);
  bool WaitForInput(int milliseconds);

  InputSource input_;
  KeyDecoder decoder_;
  bool is_tty_ = false;
  bool taken_ = false;
  std::function<void(bool)> on_background_;
  std::string cursor_request_;
  std::string device_request_;
  std::string background_request_;
  bool background_asked_ = false;
  // The last cursor question, and until when its answer is waited for.
  std::uint64_t cursor_question_ = 0;
  Clock::time_point cursor_due_{};
  // Until when the answers to the questions asked are waited for, before the terminal is handed
  // over.
  Clock::time_point answers_due_{};
  // The answers to the cursor questions, for whoever waits for them.
  std::vector<Answer> answers_;
  // Keys typed while the program waited for an answer.
  std::deque<std::string> typed_;
};

}  // namespace cuebatch
