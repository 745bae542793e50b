#include "platform/key_decoder.h"

#include <array>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/text.h"

namespace cuebatch {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

using Named = NamedKey;

// Modifier bits, as xterm counts them in its parameter (the parameter is 1 + the bits).
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 8;

std::string KeyText(Named key, int modifiers) {
  return NamedKeyText(key, {.shift = (modifiers & kShift) != 0,
                            .ctrl = (modifiers & kCtrl) != 0,
                            .alt = (modifiers & (kAlt | kMeta)) != 0});
}

// The key of a final letter: CSI and SS3 share A-D (cursor), H and F (Home, End), P-S (F1-F4).
std::optional<Named> LetterKey(char final) {
  switch (final) {
    case 'A':
      return Named::kUp;
    case 'B':
      return Named::kDown;
    case 'C':
      return Named::kRight;
    case 'D':
      return Named::kLeft;
    case 'H':
      return Named::kHome;
    case 'F':
      return Named::kEnd;
    case 'P':
      return Named::kF1;
    case 'Q':
      return Named::kF2;
    case 'R':
      return Named::kF3;
    case 'S':
      return Named::kF4;
    default:
      return std::nullopt;
  }
}

// The key of ESC [ n ~: the VT220 editing keypad and function keys, with rxvt's and the Linux
// console's Home and End.
std::optional<Named> TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return Named::kHome;
    case 2:
      return Named::kInsert;
    case 3:
      return Named::kDelete;
    case 4:
    case 8:
      return Named::kEnd;
    case 5:
      return Named::kPageUp;
    case 6:
      return Named::kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<Named>(static_cast<int>(Named::kF1) + n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<Named>(static_cast<int>(Named::kF6) + n - 17);
    case 23:
      return Named::kF11;
    case 24:
      return Named::kF12;
    default:
      return std::nullopt;
  }
}

// The numeric parameters of a sequence ("1;5" gives 1 and 5); none when it holds anything else.
std::optional<std::array<int, 2>> Parameters(std::string_view text) {
  std::array<int, 2> values{0, 0};
  std::size_t index = 0;
  for (char c : text) {
    if (c == ';') {
      if (++index >= values.size()) return std::nullopt;
    } else if (c >= '0' && c <= '9') {
      values[index] = values[index] * 10 + (c - '0');
      if (values[index] > 999) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return values;
}

// Modifier bits from xterm's parameter (1 + bits; 0 or 1 mean none).
int ModifierBits(int parameter) {
  return parameter > 1 ? parameter - 1 : 0;
}

// The keys of an application keypad (ESC O letter): Enter and the digits and operators.
std::string KeypadKey(char final) {
  if (final == 'M') return "\r";
  if (final >= 'j' && final <= 'y') {
    static constexpr std::string_view kKeys = "*+,-./0123456789";
    return std::string(1, kKeys[static_cast<std::size_t>(final - 'j')]);
  }
  if (final == 'X') return "=";
  return "";
}

// rxvt's lower-case finals for cursor keys with Shift (CSI) or Ctrl (SS3).
std::optional<Named> RxvtCursorKey(char final) {
  switch (final) {
    case 'a':
      return Named::kUp;
    case 'b':
      return Named::kDown;
    case 'c':
      return Named::kRight;
    case 'd':
      return Named::kLeft;
    default:
      return std::nullopt;
  }
}

std::string CsiKey(std::string_view parameters, char final, int extra_modifiers) {
  const auto values = Parameters(parameters);
  if (!values) return "";
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    const auto key = TildeKey((*values)[0]);
    if (!key) return "";
    int modifiers = ModifierBits((*values)[1]);
    if (final == '$') modifiers |= kShift;
    if (final == '^') modifiers |= kCtrl;
    if (final == '@') modifiers |= kCtrl | kShift;
    return KeyText(*key, modifiers | extra_modifiers);
  }
  if (final == 'Z' && parameters.empty()) return ScanKey(scan::kShiftTab);
  if (const auto key = RxvtCursorKey(final); key && parameters.empty()) {
    return KeyText(*key, kShift | extra_modifiers);
  }
  const auto key = LetterKey(final);
  if (!key) return "";
  // A cursor position report that no question asked for: F3 with a modifier is "1;nR".
  if (final == 'R' && (*values)[1] != 0 && (*values)[0] != 1) return "";
  // "1;5D" as xterm sends it; older terminals sent the modifier alone ("5D").
  const int parameter = (*values)[1] != 0 ? (*values)[1] : ((*values)[0] > 1 ? (*values)[0] : 0);
  return KeyText(*key, ModifierBits(parameter) | extra_modifiers);
}

std::string Ss3Key(std::string_view parameters, char final, int extra_modifiers) {
  const auto values = Parameters(parameters);
  if (!values) return "";
  if (const auto key = RxvtCursorKey(final); key && parameters.empty()) {
    return KeyText(*key, kCtrl | extra_modifiers);
  }
  if (const auto key = LetterKey(final)) {
    const int parameter = (*values)[1] != 0 ? (*values)[1] : (*values)[0];
    return KeyText(*key, ModifierBits(parameter) | extra_modifiers);
  }
  return parameters.empty() && extra_modifiers == 0 ? KeypadKey(final) : "";
}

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

bool KeyDecoder::TakeAnswer(std::string_view parameters, char final) {
  if (final == 'c' && !parameters.empty() && parameters.front() == '?') {
    // The device attributes: all answers to the oldest question are in.
    if (!open_.empty()) {
      answers_.push_back(
          {open_.front().number, open_.front().question, std::nullopt, std::nullopt, true});
      open_.pop_front();
    }
    return true;
  }
  if (final != 'R') return false;
  // Two numbers of one to four digits, as any screen's rows and columns are.
  std::array<int, 2> values{0, 0};
  std::size_t index = 0;
  for (char c : parameters) {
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

std::optional<std::string> KeyDecoder::ReadCommandString(ByteSource& source) {
  // An answer is short; what runs on longer is no answer of this terminal's.
  constexpr std::size_t kLongest = 64;
  std::string text;
  for (;;) {
    const auto byte = NextByte(source, kEscapeWaitMs);
    if (!byte) {
      if (text.empty()) return std::nullopt;  // Esc and ], typed
      return "";
    }
    if (*byte == 0x07) break;
    if (*byte == kEsc) {
      const auto next = NextByte(source, kEscapeWaitMs);
      if (next == '\\') break;
      // Cut short: the ESC starts the next key.
      held_.push_back(static_cast<char>(kEsc));
      if (next) held_.push_back(static_cast<char>(*next));
      return "";
    }
    if (text.size() >= kLongest) return "";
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
  return "";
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

std::optional<std::string> KeyDecoder::TerminalKey(const std::string& sequence) const {
  for (const auto& [bytes, key] : terminal_keys_) {
    if (bytes == sequence) return key;
  }
  return std::nullopt;
}

std::string KeyDecoder::ReadEscape(ByteSource& source) {
  int modifiers = 0;
  auto next = NextByte(source, kEscapeWaitMs);
  if (next == kEsc) {
    // ESC ESC: two presses of Esc, or (rxvt) Alt with a key that sends a sequence.
    const auto third = NextByte(source, kEscapeWaitMs);
    if (third != '[' && third != 'O') {
      held_.push_back(static_cast<char>(kEsc));
      if (third) held_.push_back(static_cast<char>(*third));
      return "\x1b";
    }
    modifiers = kAlt;
    next = third;
  }
  if (!next) return "\x1b";
  if (*next == ']' && modifiers == 0 && AwaitsColor()) {
    if (auto answer = ReadCommandString(source)) return *answer;
  }
  if (*next != '[' && *next != 'O') {
    // Esc, then a key typed right after it (or sent with it).
    held_.push_back(static_cast<char>(*next));
    return "\x1b";
  }
  const bool csi = *next == '[';
  std::string raw = modifiers != 0 ? "\x1b\x1b" : "\x1b";
  raw += static_cast<char>(*next);
  const auto finish = [&](const std::string& built_in) {
    if (modifiers == 0) {
      if (auto key = TerminalKey(raw)) return *key;
    }
    return built_in;
  };
  std::string parameters;
  for (;;) {
    const auto byte = NextByte(source, kEscapeWaitMs);
    if (!byte) {
      if (parameters.empty() && modifiers == 0) {
        // Esc and then [ or O, typed: nothing followed them.
        held_.push_back(static_cast<char>(*next));
        return "\x1b";
      }
      return "";
    }
    const char c = static_cast<char>(*byte);
    if (raw.size() < 32) raw += c;
    if (csi && parameters.empty() && c == '[') {
      // The Linux console's F1-F5: ESC [ [ A to E.
      const auto letter = NextByte(source, kEscapeWaitMs);
      if (!letter) return "";
      raw += static_cast<char>(*letter);
      if (*letter < 'A' || *letter > 'E') return finish("");
      return finish(
          KeyText(static_cast<Named>(static_cast<int>(Named::kF1) + (*letter - 'A')), modifiers));
    }
    if (*byte >= 0x30 && *byte <= 0x3F) {
      if (parameters.size() < 16) parameters += c;
      continue;
    }
    if (csi && c == '$') return finish(CsiKey(parameters, c, modifiers));  // rxvt's Shift final
    if (*byte >= 0x20 && *byte <= 0x2F) {
      parameters += c;  // an intermediate byte: no key of the table has one
      continue;
    }
    if (*byte >= 0x40 && *byte <= 0x7E) {
      if (csi && modifiers == 0 && TakeAnswer(parameters, c)) return "";
      return finish(csi ? CsiKey(parameters, c, modifiers) : Ss3Key(parameters, c, modifiers));
    }
    // A control byte cuts the sequence short; an ESC starts the next one.
    if (*byte == kEsc) held_.push_back(c);
    return "";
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
