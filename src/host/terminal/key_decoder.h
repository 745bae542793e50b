// Decodes the bytes a terminal sends into key texts as ReadKey gives them: one character, or NUL
// and the scan code of a key without one.
//
// Terminals send cursor and function keys as escape sequences in a few families: CSI (ESC [ ...
// final byte, with an optional ";modifier" parameter as xterm sends it, or rxvt's $ ^ @ finals),
// SS3 (ESC O letter) and the Linux console's ESC [ [ letter for F1 to F5. The decoder reads a
// sequence whole, waiting for its bytes, and key_sequences.h tells its key; a sequence that is
// no key is swallowed whole, never passed on as letters. An ESC that no other byte
// follows within a short wait is the Esc key. An ESC followed by a character is the Esc key and
// then that character: no screen gives Alt+letter a meaning, and tmux and screen hold an Esc
// back and send it together with the next key. Typed characters (UTF-8, or a single-byte set)
// become their code page 437 byte; one that code page lacks is dropped.
//
// The terminal's answers to what the host asked it come in among the keys, and may come late
// (over a slow link, after the host stopped waiting). The host follows each question with a
// request for the device attributes, which every terminal in use answers, and answers in order:
// so an answer belongs to the oldest question still open, and the attributes close it. While a
// question is open, a sequence of its answer's form is that answer whatever its timing, and never
// a key; the attributes are never a key either.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/terminal/key_sequences.h"

namespace cuebatch {

// How long an ESC waits for the rest of a sequence before it counts as the Esc key, and how long
// the bytes inside a sequence or a UTF-8 character may lag behind each other.
inline constexpr int kEscapeWaitMs = 25;

// Where the decoder gets its bytes.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next byte, waiting at most wait_ms for it (0: only one already there); none when no
  // byte came in time or the input has ended.
  virtual std::optional<std::uint8_t> Next(int wait_ms) = 0;
};

// A source that takes bytes in runs from its input (a terminal, a pipe, a file) and hands them
// out one at a time; the host says how a run is waited for and read.
class BufferedByteSource : public ByteSource {
 public:
  std::optional<std::uint8_t> Next(int wait_ms) final {
    if (buffer_.empty() && !ended_) Fill(wait_ms);
    if (buffer_.empty()) return std::nullopt;
    const std::uint8_t byte = buffer_.front();
    buffer_.pop_front();
    return byte;
  }
  bool Buffered() const { return !buffer_.empty(); }
  // The input has ended and every byte of it has been taken.
  bool Exhausted() const { return ended_ && buffer_.empty(); }
  void Clear() { buffer_.clear(); }

 protected:
  // Waits up to wait_ms for bytes and appends what came to buffer_; sets ended_ at the end of
  // the input.
  virtual void Fill(int wait_ms) = 0;

  std::deque<std::uint8_t> buffer_;
  bool ended_ = false;
};

// A terminal's answer to a cursor position request (ESC [ row ; column R), both from 1.
struct CursorPosition {
  int row = 0;
  int column = 0;
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

// A colour as a terminal gives it: each part from 0 to 1.
struct TerminalColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  // Lighter than the middle grey, by the eye's weights.
  bool Light() const { return 0.2126 * red + 0.7152 * green + 0.0722 * blue > 0.5; }
};

// What the host can ask the terminal.
enum class Question {
  kCursorPosition,   // where the cursor is
  kBackgroundColor,  // what the terminal's own background colour is (OSC 11)
};

// An answer to a question, or the end of the answers to it (the device attributes came).
struct Answer {
  std::uint64_t number = 0;  // the question's, as Asked gave it
  Question question = Question::kCursorPosition;
  std::optional<CursorPosition> position;  // with kCursorPosition
  std::optional<TerminalColor> color;      // with kBackgroundColor
  bool closed = false;                     // no more answers to it will come
};

class KeyDecoder {
 public:
  // One key from the source: "" when no byte waits, or when the bytes that came made no key
  // (an unknown sequence, a character code page 437 lacks, an answer of the terminal).
  std::string Read(ByteSource& source);
  // Forgets a byte held back from the last read.
  void Reset() { held_.clear(); }
  // A byte held back from the last read: the start of a key that is ready now.
  bool HasHeld() const { return !held_.empty(); }

  // Notes that the host has sent this question, followed by a request for the device
  // attributes; its number.
  std::uint64_t Asked(Question question);
  // Whether any question is still open.
  bool Awaiting() const { return !open_.empty(); }
  // The answers that came since the last call, in order.
  std::vector<Answer> TakeAnswers();

  // The terminal's own sequences and the key texts they stand for.
  void SetTerminalKeys(TerminalKeys keys) { terminal_keys_ = std::move(keys); }
  // Typed bytes 0x80-0xFF are characters of a single-byte set: high[b - 0x80] is the code page
  // 437 byte of b, 0 for one that code page lacks. Without this, typed text is UTF-8.
  void SetSingleByteSet(const std::array<std::uint8_t, 128>& high) {
    single_byte_ = true;
    high_ = high;
  }

 private:
  std::optional<std::uint8_t> NextByte(ByteSource& source, int wait_ms);
  // The key of the bytes after an ESC.
  std::string ReadEscape(ByteSource& source);
  // What the bytes after an ESC were.
  enum class EscapeRead {
    kEscKey,    // the Esc key (what followed, if anything, is held back for the next key)
    kNoKey,     // a sequence cut short, or a command string: swallowed
    kSequence,  // a whole sequence
  };
  // Reads the bytes after an ESC, waiting for each, into a sequence.
  EscapeRead ReadSequence(ByteSource& source, EscapeSequence& sequence);
  // The bytes of a sequence after its introducer, up to its final byte.
  EscapeRead ReadSequenceBytes(ByteSource& source, EscapeSequence& sequence);
  // An operating system command after its ESC ] (an answer when one is open); true when it was
  // one, false when the bytes were typed keys.
  bool ReadCommandString(ByteSource& source);
  // A whole control sequence that may be an answer; true when it was one.
  bool TakeAnswer(const EscapeSequence& sequence);
  bool AwaitsColor() const {
    for (const OpenQuestion& open : open_) {
      if (open.question == Question::kBackgroundColor && !open.answered) return true;
    }
    return false;
  }

  std::string ReadUtf8(ByteSource& source, std::uint8_t lead);

  // Bytes read ahead that belong to the next key (the second of two ESCs, say).
  std::string held_;
  // The last key was a CR, so an LF right after it is the same line end.
  bool after_cr_ = false;
  TerminalKeys terminal_keys_;
  bool single_byte_ = false;
  std::array<std::uint8_t, 128> high_{};
  // The questions asked and not yet closed, oldest first, each with whether it has its answer.
  struct OpenQuestion {
    std::uint64_t number;
    Question question;
    bool answered;
  };
  std::deque<OpenQuestion> open_;
  std::uint64_t asked_ = 0;
  std::vector<Answer> answers_;
};

// The colour of an answer to OSC 10, 11 or 12 ("rgb:RRRR/GGGG/BBBB", one to four hex digits a
// part); none for another form.
std::optional<TerminalColor> ParseTerminalColor(std::string_view text);

}  // namespace cuebatch
