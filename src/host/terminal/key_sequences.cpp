#include "host/terminal/key_sequences.h"

#include <array>
#include <optional>
#include <string_view>

#include "platform/keyboard/keyboard.h"

namespace cuebatch {
namespace {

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

SequenceKey Key(std::string text) {
  return SequenceKey{SequenceKey::Kind::kKey, std::move(text)};
}

SequenceKey NotAKey() {
  return SequenceKey{SequenceKey::Kind::kNotAKey, {}};
}

SequenceKey CsiKey(const EscapeSequence& sequence, int extra_modifiers) {
  const std::string& parameters = sequence.parameters;
  const char final = sequence.final;
  const auto values = Parameters(parameters);
  if (!values) return NotAKey();
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    const auto key = TildeKey((*values)[0]);
    if (!key) return NotAKey();
    int modifiers = ModifierBits((*values)[1]);
    if (final == '$') modifiers |= kShift;
    if (final == '^') modifiers |= kCtrl;
    if (final == '@') modifiers |= kCtrl | kShift;
    return Key(KeyText(*key, modifiers | extra_modifiers));
  }
  if (final == 'Z' && parameters.empty()) return Key(ScanKey(scan::kShiftTab));
  if (const auto key = RxvtCursorKey(final); key && parameters.empty()) {
    return Key(KeyText(*key, kShift | extra_modifiers));
  }
  const auto key = LetterKey(final);
  if (!key) return NotAKey();
  // A cursor position report that no question asked for: F3 with a modifier is "1;nR".
  if (final == 'R' && (*values)[1] != 0 && (*values)[0] != 1) {
    return SequenceKey{SequenceKey::Kind::kIgnored, {}};
  }
  // "1;5D" as xterm sends it; older terminals sent the modifier alone ("5D").
  const int parameter = (*values)[1] != 0 ? (*values)[1] : ((*values)[0] > 1 ? (*values)[0] : 0);
  return Key(KeyText(*key, ModifierBits(parameter) | extra_modifiers));
}

SequenceKey Ss3Key(const EscapeSequence& sequence, int extra_modifiers) {
  const std::string& parameters = sequence.parameters;
  const auto values = Parameters(parameters);
  if (!values) return NotAKey();
  if (const auto key = RxvtCursorKey(sequence.final); key && parameters.empty()) {
    return Key(KeyText(*key, kCtrl | extra_modifiers));
  }
  if (const auto key = LetterKey(sequence.final)) {
    const int parameter = (*values)[1] != 0 ? (*values)[1] : (*values)[0];
    return Key(KeyText(*key, ModifierBits(parameter) | extra_modifiers));
  }
  if (!parameters.empty() || extra_modifiers != 0) return NotAKey();
  std::string key = KeypadKey(sequence.final);
  return key.empty() ? NotAKey() : Key(std::move(key));
}

}  // namespace

SequenceKey KeyOfSequence(const EscapeSequence& sequence, const TerminalKeys& terminal_keys) {
  if (!sequence.alt) {
    for (const auto& [bytes, key] : terminal_keys) {
      if (bytes == sequence.raw) return Key(key);
    }
  }
  // No key of the tables has an intermediate byte.
  if (!sequence.intermediates.empty()) return NotAKey();
  const int modifiers = sequence.alt ? kAlt : 0;
  switch (sequence.introducer) {
    case EscapeSequence::Introducer::kLinuxConsole:
      if (sequence.final < 'A' || sequence.final > 'E') return NotAKey();
      return Key(KeyText(static_cast<Named>(static_cast<int>(Named::kF1) + (sequence.final - 'A')),
                         modifiers));
    case EscapeSequence::Introducer::kCsi:
      return CsiKey(sequence, modifiers);
    case EscapeSequence::Introducer::kSs3:
      return Ss3Key(sequence, modifiers);
  }
  return NotAKey();
}

}  // namespace cuebatch
