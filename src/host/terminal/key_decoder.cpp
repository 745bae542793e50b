#include "host/terminal/key_decoder.h"

#include <array>
#include <string_view>

#include "host/terminal/key_sequences.h"
#include "platform/keyboard/keyboard.h"
#include "platform/text.h"

namespace cuebatch {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

}  // namespace

std::optional<TerminalColor> ParseTerminalColor(std::string_view text) {
  if (text.rfind("rgb:", 0) == 0) {
    text.remove_prefix(4);
  } else if (text.rfind("rgba:", 0) == 0) {
    text.remove_prefix(5);
  } else {
    return std::nullopt;
  }
  double parts[3] = {};
  for (double& part : parts) {
    int digits = 0;
    unsigned value = 0;
    while (!text.empty() && text.front() != '/') {
      const char c = text.front();
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0 || ++digits > 4) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(digit);
      text.remove_prefix(1);
    }
    if (digits == 0) return std::nullopt;
    part = value / static_cast<double>((1u << (4 * digits)) - 1);
    if (!text.empty()) text.remove_prefix(1);  // the slash
  }
  return TerminalColor{parts[0], parts[1], parts[2]};
}

std::uint64_t KeyDecoder::Asked(Question question) {
  // A terminal that answers nothing leaves every question open; the oldest are let go.
  constexpr std::size_t kMostOpen = 16;
  if (open_.size() >= kMostOpen) open_.pop_front();
  open_.push_back({++asked_, question, false});
  return asked_;
}

std::vector<Answer> KeyDecoder::TakeAnswers() {
  std::vector<Answer> out;
  out.swap(answers_);
  return out;
}

bool KeyDecoder::TakeAnswer(const EscapeSequence& sequence) {
  const char final = sequence.final;
  // A private parameter string: "?" straight after the ESC [.
  if (final == 'c' && sequence.raw.size() > 2 && sequence.raw[2] == '?') {
    // The device attributes: all answers to the oldest question are in.
    if (!open_.empty()) {
      answers_.push_back(
          {open_.front().number, open_.front().question, std::nullopt, std::nullopt, true});
      open_.pop_front();
    }
    return true;
  }
  if (final != 'R' || !sequence.intermediates.empty()) return false;
  // Two numbers of one to four digits, as any screen's rows and columns are.
  std::array<int, 2> values{0, 0};
  std::size_t index = 0;
  for (char c : sequence.parameters) {
    if (c == ';' && index == 0) {
      index = 1;
    } else if (c >= '0' && c <= '9' && values[index] < 1000) {
      values[index] = values[index] * 10 + (c - '0');
    } else {
      return false;
    }
  }
  if (index != 1 || values[0] < 1 || values[1] < 1) return false;
  for (OpenQuestion& open : open_) {
    if (open.question != Question::kCursorPosition || open.answered) continue;
    open.answered = true;
    answers_.push_back(
        {open.number, open.question, CursorPosition{values[0], values[1]}, std::nullopt, false});
    return true;
  }
  return false;
}

bool KeyDecoder::ReadCommandString(ByteSource& source) {
  // An answer is short; what runs on longer is no answer of this terminal's.
  constexpr std::size_t kLongest = 64;
  std::string text;
  for (;;) {
    const auto byte = NextByte(source, kEscapeWaitMs);
    if (!byte) return !text.empty();  // nothing: Esc and ], typed
    if (*byte == 0x07) break;
    if (*byte == kEsc) {
      const auto next = NextByte(source, kEscapeWaitMs);
      if (next == '\\') break;
      // Cut short: the ESC starts the next key.
      held_.push_back(static_cast<char>(kEsc));
      if (next) held_.push_back(static_cast<char>(*next));
      return true;
    }
    if (text.size() >= kLongest) return true;
    text += static_cast<char>(*byte);
  }
  if (text.rfind("11;", 0) == 0) {
    if (const auto color = ParseTerminalColor(std::string_view(text).substr(3))) {
      for (OpenQuestion& open : open_) {
        if (open.question != Question::kBackgroundColor || open.answered) continue;
        open.answered = true;
        answers_.push_back({open.number, open.question, std::nullopt, color, false});
        break;
      }
    }
  }
  return true;
}

std::optional<std::uint8_t> KeyDecoder::NextByte(ByteSource& source, int wait_ms) {
  if (!held_.empty()) {
    const auto byte = static_cast<std::uint8_t>(held_.front());
    held_.erase(0, 1);
    return byte;
  }
  return source.Next(wait_ms);
}

std::string KeyDecoder::Read(ByteSource& source) {
  for (;;) {
    const auto byte = NextByte(source, 0);
    if (!byte) return "";
    const bool was_after_cr = after_cr_;
    after_cr_ = false;
    switch (*byte) {
      case '\n':
        if (was_after_cr) continue;  // CR LF is one line end
        return "\r";
      case '\r':
        after_cr_ = true;
        return "\r";
      case 0x7F:
        return "\b";
      case 0x00:
        return ScanKey(scan::kCtrlAt);
      case kEsc:
        return ReadEscape(source);
      default:
        break;
    }
    if (*byte < 0x80) return std::string(1, static_cast<char>(*byte));
    if (single_byte_) {
      const std::uint8_t cp437 = high_[*byte - 0x80];
      if (cp437 < 0x20 || cp437 == 0x7F) return "";  // none, or a picture of a control byte
      return std::string(1, static_cast<char>(cp437));
    }
    return ReadUtf8(source, *byte);
  }
}

std::string KeyDecoder::ReadEscape(ByteSource& source) {
  EscapeSequence sequence;
  switch (ReadSequence(source, sequence)) {
    case EscapeRead::kEscKey:
      return "\x1b";
    case EscapeRead::kNoKey:
      return "";
    case EscapeRead::kSequence:
      break;
  }
  // While a question is open, a sequence of its answer's form is that answer.
  if (sequence.introducer == EscapeSequence::Introducer::kCsi && !sequence.alt &&
      TakeAnswer(sequence)) {
    return "";
  }
  SequenceKey key = KeyOfSequence(sequence, terminal_keys_);
  return key.kind == SequenceKey::Kind::kKey ? std::move(key.key) : "";
}

KeyDecoder::EscapeRead KeyDecoder::ReadSequence(ByteSource& source, EscapeSequence& sequence) {
  auto next = NextByte(source, kEscapeWaitMs);
  if (next == kEsc) {
    // ESC ESC: two presses of Esc, or (rxvt) Alt with a key that sends a sequence.
    const auto third = NextByte(source, kEscapeWaitMs);
    if (third != '[' && third != 'O') {
      held_.push_back(static_cast<char>(kEsc));
      if (third) held_.push_back(static_cast<char>(*third));
      return EscapeRead::kEscKey;
    }
    sequence.alt = true;
    next = third;
  }
  if (!next) return EscapeRead::kEscKey;
  if (*next == ']' && !sequence.alt && AwaitsColor() && ReadCommandString(source)) {
    return EscapeRead::kNoKey;
  }
  if (*next != '[' && *next != 'O') {
    // Esc, then a key typed right after it (or sent with it).
    held_.push_back(static_cast<char>(*next));
    return EscapeRead::kEscKey;
  }
  sequence.introducer =
      *next == '[' ? EscapeSequence::Introducer::kCsi : EscapeSequence::Introducer::kSs3;
  sequence.raw = sequence.alt ? "\x1b\x1b" : "\x1b";
  sequence.raw += static_cast<char>(*next);
  return ReadSequenceBytes(source, sequence);
}

KeyDecoder::EscapeRead KeyDecoder::ReadSequenceBytes(ByteSource& source, EscapeSequence& sequence) {
  const bool csi = sequence.introducer == EscapeSequence::Introducer::kCsi;
  std::string& parameters = sequence.parameters;
  std::string& intermediates = sequence.intermediates;
  constexpr std::size_t kMostBytes = 16;
  for (;;) {
    const auto byte = NextByte(source, kEscapeWaitMs);
    const bool none_yet = parameters.empty() && intermediates.empty();
    if (!byte) {
      if (none_yet && !sequence.alt) {
        // Esc and then [ or O, typed: nothing followed them.
        held_.push_back(sequence.raw.back());
        return EscapeRead::kEscKey;
      }
      return EscapeRead::kNoKey;
    }
    const char c = static_cast<char>(*byte);
    if (sequence.raw.size() < 32) sequence.raw += c;
    if (csi && none_yet && c == '[') {
      // The Linux console's F1-F5: ESC [ [ A to E.
      const auto letter = NextByte(source, kEscapeWaitMs);
      if (!letter) return EscapeRead::kNoKey;
      sequence.raw += static_cast<char>(*letter);
      sequence.introducer = EscapeSequence::Introducer::kLinuxConsole;
      sequence.final = static_cast<char>(*letter);
      return EscapeRead::kSequence;
    }
    if (*byte >= 0x30 && *byte <= 0x3F) {
      if (parameters.size() + intermediates.size() < kMostBytes) parameters += c;
      continue;
    }
    // rxvt's Shift final is an intermediate byte elsewhere.
    if (*byte >= 0x20 && *byte <= 0x2F && !(csi && c == '$')) {
      if (intermediates.size() < kMostBytes) intermediates += c;
      continue;
    }
    if ((*byte >= 0x40 && *byte <= 0x7E) || c == '$') {
      sequence.final = c;
      return EscapeRead::kSequence;
    }
    // A control byte cuts the sequence short; an ESC starts the next one.
    if (*byte == kEsc) held_.push_back(c);
    return EscapeRead::kNoKey;
  }
}

std::string KeyDecoder::ReadUtf8(ByteSource& source, std::uint8_t lead) {
  int length = 0;
  char32_t code_point = 0;
  char32_t smallest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 1;
    code_point = lead & 0x1Fu;
    smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 2;
    code_point = lead & 0x0Fu;
    smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 3;
    code_point = lead & 0x07u;
    smallest = 0x10000;
  } else {
    return "";  // not the first byte of a character
  }
  for (int i = 0; i < length; ++i) {
    const auto byte = NextByte(source, kEscapeWaitMs);
    if (!byte) return "";
    if ((*byte & 0xC0) != 0x80) {
      held_.push_back(static_cast<char>(*byte));  // the start of the next key
      return "";
    }
    code_point = (code_point << 6) | (*byte & 0x3Fu);
  }
  if (code_point < smallest) return "";
  const auto cp437 = UnicodeToCp437(code_point);
  if (!cp437 || *cp437 < 0x20 || *cp437 == 0x7F) return "";  // a picture of a control byte
  return std::string(1, static_cast<char>(*cp437));
}

}  // namespace cuebatch
