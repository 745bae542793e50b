#include "host/windows/console_keys.h"

#include <optional>

#include "platform/keyboard/keyboard.h"
#include "platform/text.h"

namespace cuebatch {
namespace {

std::optional<NamedKey> KeyOfVirtualKey(WORD virtual_key) {
  switch (virtual_key) {
    case VK_UP:
      return NamedKey::kUp;
    case VK_DOWN:
      return NamedKey::kDown;
    case VK_LEFT:
      return NamedKey::kLeft;
    case VK_RIGHT:
      return NamedKey::kRight;
    case VK_HOME:
      return NamedKey::kHome;
    case VK_END:
      return NamedKey::kEnd;
    case VK_PRIOR:
      return NamedKey::kPageUp;
    case VK_NEXT:
      return NamedKey::kPageDown;
    case VK_INSERT:
      return NamedKey::kInsert;
    case VK_DELETE:
      return NamedKey::kDelete;
    default:
      break;
  }
  if (virtual_key >= VK_F1 && virtual_key <= VK_F12) {
    return static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + (virtual_key - VK_F1));
  }
  return std::nullopt;
}

// Alt with a key of the top row of digits, "-" or "=": the PC keyboard's codes 120 to 131.
std::optional<char> AltDigitRowCode(WORD virtual_key) {
  if (virtual_key >= '1' && virtual_key <= '9') return static_cast<char>(120 + virtual_key - '1');
  if (virtual_key == '0') return static_cast<char>(129);
  if (virtual_key == VK_OEM_MINUS) return static_cast<char>(130);
  if (virtual_key == VK_OEM_PLUS) return static_cast<char>(131);
  return std::nullopt;
}

}  // namespace

std::string ConsoleKeyText(const KEY_EVENT_RECORD& event) {
  if (event.bKeyDown == 0) return "";
  const DWORD state = event.dwControlKeyState;
  const bool shift = (state & SHIFT_PRESSED) != 0;
  const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  // Ctrl and Alt together is AltGr on many keyboards: the character it types is the key.
  const bool alt_alone = alt && !ctrl;
  const WORD virtual_key = event.wVirtualKeyCode;
  if (const std::optional<NamedKey> named = KeyOfVirtualKey(virtual_key)) {
    return NamedKeyText(*named, {.shift = shift, .ctrl = ctrl, .alt = alt});
  }
  const char32_t character = event.uChar.UnicodeChar;
  if (alt_alone) {
    if (virtual_key >= 'A' && virtual_key <= 'Z') {
      return ScanKey(static_cast<char>(event.wVirtualScanCode));
    }
    if (const std::optional<char> code = AltDigitRowCode(virtual_key)) return ScanKey(*code);
  }
  if (character == '\t' && shift) return ScanKey(scan::kShiftTab);
  if (character == 0) {
    // Ctrl+2 (Ctrl+@) types NUL, which the PC keyboard gave as a key of its own.
    if (ctrl && virtual_key == '2') return ScanKey(scan::kCtrlAt);
    return "";
  }
  // Surrogates cannot be in code page 437; neither can most characters a keyboard types.
  const std::optional<std::uint8_t> byte = UnicodeToCp437(character);
  if (!byte) return "";
  return std::string(1, static_cast<char>(*byte));
}

}  // namespace cuebatch
