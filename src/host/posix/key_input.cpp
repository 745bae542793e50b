#include "host/posix/key_input.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/posix/terminal_signals.h"

namespace cuebatch {
namespace {

// How long the terminal's answers are waited for: where a child left the cursor, and (before the
// terminal is handed over) what is still open of the question for its background. A terminal
// answers within a round trip of its link (300 ms across a continent); the wait ends as soon as
// it has answered, so the whole of it passes only with a terminal that answers nothing at all.
constexpr std::chrono::milliseconds kAnswerWait{1000};

}  // namespace

void InputSource::Fill(int wait_ms) {
  pollfd p{fd_, POLLIN, 0};
  const int ready = ::poll(&p, 1, wait_ms);
  if (ready < 0 || (ready == 0)) return;  // a signal or no byte in time
  if ((p.revents & POLLNVAL) != 0) {
    ended_ = true;
    return;
  }
  std::uint8_t chunk[256];
  const ssize_t got = ::read(fd_, chunk, sizeof chunk);
  if (got > 0) {
    buffer_.insert(buffer_.end(), chunk, chunk + got);
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    ended_ = true;  // end of file, or a terminal that has gone away
  }
}

KeyInput::KeyInput() : input_(STDIN_FILENO), is_tty_(::isatty(STDIN_FILENO) != 0) {}

void KeyInput::UseTerminal(const TerminalCaps& caps) {
  cursor_request_ = caps.Get(Capability::kCursorRequest);
  device_request_ = caps.Get(Capability::kDeviceRequest);
  background_request_ = caps.Get(Capability::kBackgroundRequest);
  decoder_.SetTerminalKeys(caps.keys);
}

void KeyInput::Take(const GlyphSet& lines) {
  taken_ = true;
  if (!lines.utf8) decoder_.SetSingleByteSet(lines.typed);
}

bool KeyInput::Wait(int milliseconds, bool watch_input) {
  pollfd fds[2] = {{SignalWakeFd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  const nfds_t count = watch_input && !input_.Exhausted() ? 2 : 1;
  const int ready = ::poll(fds, count, milliseconds);
  return input_.Exhausted() || (ready > 0 && count == 2 && fds[1].revents != 0);
}

// Keys typed blind would act on a screen nobody sees.
void KeyInput::WaitUnseen(int milliseconds) {
  if (!is_tty_) {
    Wait(milliseconds, false);
    return;
  }
  if (Wait(milliseconds, true)) input_.Discard();
  decoder_.Reset();
  typed_.clear();
}

std::optional<std::string> KeyInput::TakeTyped() {
  if (typed_.empty()) return std::nullopt;
  std::string key = std::move(typed_.front());
  typed_.pop_front();
  return key;
}

std::string KeyInput::Read() {
  std::string key = decoder_.Read(input_);
  TakeAnswers();
  return key;
}

void KeyInput::Drop() {
  if (is_tty_) ::tcflush(STDIN_FILENO, TCIFLUSH);
  input_.Clear();
  decoder_.Reset();
  typed_.clear();
}

std::string KeyInput::AskBackground() {
  if (background_asked_ || !taken_ || !is_tty_ || background_request_.empty() ||
      device_request_.empty()) {
    return "";
  }
  background_asked_ = true;
  decoder_.Asked(Question::kBackgroundColor);
  answers_due_ = std::max(answers_due_, Clock::now() + kAnswerWait);
  return background_request_ + device_request_;
}

bool KeyInput::CanAskCursor() const {
  return taken_ && is_tty_ && !cursor_request_.empty() && !device_request_.empty();
}

std::string KeyInput::AskCursor() {
  cursor_question_ = decoder_.Asked(Question::kCursorPosition);
  cursor_due_ = Clock::now() + kAnswerWait;
  answers_due_ = std::max(answers_due_, cursor_due_);
  return cursor_request_ + device_request_;
}

std::optional<CursorPosition> KeyInput::AwaitCursor() {
  std::optional<CursorPosition> position;
  bool closed = false;
  ReadUntil(cursor_due_, [&] {
    for (const Answer& answer : answers_) {
      if (answer.number != cursor_question_) continue;
      if (answer.position) position = answer.position;
      closed = closed || answer.closed;
    }
    std::erase_if(answers_,
                  [&](const Answer& answer) { return answer.number == cursor_question_; });
    return position.has_value() || closed;
  });
  return position;
}

void KeyInput::AwaitOpenAnswers() {
  if (!decoder_.Awaiting() || !is_tty_) return;
  ReadUntil(answers_due_, [this] { return !decoder_.Awaiting(); });
}

// Takes the answers the decoder has read: the background's at once; the others wait for whoever
// asked.
void KeyInput::TakeAnswers() {
  for (Answer& answer : decoder_.TakeAnswers()) {
    if (answer.question == Question::kBackgroundColor) {
      if (answer.color && on_background_) on_background_(answer.color->Light());
      continue;
    }
    answers_.push_back(answer);
  }
  // Nobody waits for the answers to an earlier question any more.
  constexpr std::size_t kKept = 16;
  if (answers_.size() > kKept) answers_.erase(answers_.begin());
}

// Reads the keyboard until done() holds or the deadline passes: the keys that come meanwhile are
// kept, in order, for the polls after; the answers are taken as they come. Signals wait until
// after.
void KeyInput::ReadUntil(Clock::time_point deadline, const std::function<bool()>& done) {
  while (!done()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || input_.Exhausted()) return;
    if (!decoder_.HasHeld() && !input_.Buffered() && !WaitForInput(static_cast<int>(left))) {
      continue;
    }
    std::string key = decoder_.Read(input_);
    if (!key.empty()) typed_.push_back(std::move(key));
    TakeAnswers();
  }
}

// Waits up to milliseconds for the keyboard alone; true when it has something to read (or has
// ended).
bool KeyInput::WaitForInput(int milliseconds) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return input_.Exhausted() || ::poll(&p, 1, milliseconds) > 0;
}

}  // namespace cuebatch
