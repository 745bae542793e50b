// Key reads, as the BASIC runtime gave them.
#pragma once

#include <string>

namespace cuebatch {

// Scan codes of the keys that have no character; ReadKey returns them after a NUL.
namespace scan {
inline constexpr char kF1 = 59;  // F1-F10 are 59-68
inline constexpr char kHome = 71;
inline constexpr char kUp = 72;
inline constexpr char kPageUp = 73;
inline constexpr char kLeft = 75;
inline constexpr char kRight = 77;
inline constexpr char kEnd = 79;
inline constexpr char kDown = 80;
inline constexpr char kPageDown = 81;
inline constexpr char kInsert = 82;
inline constexpr char kDelete = 83;
inline constexpr char kCtrlLeft = 115;
inline constexpr char kCtrlRight = 116;
inline constexpr char kCtrlEnd = 117;
inline constexpr char kF11 = static_cast<char>(133);
inline constexpr char kF12 = static_cast<char>(134);

// The same keys with Shift, Ctrl or Alt held, as the PC keyboard gave them.
inline constexpr char kCtrlAt = 3;  // Ctrl+2, Ctrl+@: the NUL character
inline constexpr char kShiftTab = 15;
inline constexpr char kShiftF1 = 84;  // Shift+F1-F10 are 84-93
inline constexpr char kCtrlF1 = 94;   // Ctrl+F1-F10 are 94-103
inline constexpr char kAltF1 = 104;   // Alt+F1-F10 are 104-113
inline constexpr char kCtrlPageDown = 118;
inline constexpr char kCtrlHome = 119;
inline constexpr char kCtrlPageUp = static_cast<char>(132);
inline constexpr char kShiftF11 = static_cast<char>(135);
inline constexpr char kShiftF12 = static_cast<char>(136);
inline constexpr char kCtrlF11 = static_cast<char>(137);
inline constexpr char kCtrlF12 = static_cast<char>(138);
inline constexpr char kAltF11 = static_cast<char>(139);
inline constexpr char kAltF12 = static_cast<char>(140);
inline constexpr char kCtrlUp = static_cast<char>(141);
inline constexpr char kCtrlDown = static_cast<char>(145);
inline constexpr char kCtrlInsert = static_cast<char>(146);
inline constexpr char kCtrlDelete = static_cast<char>(147);
inline constexpr char kAltHome = static_cast<char>(151);
inline constexpr char kAltUp = static_cast<char>(152);
inline constexpr char kAltPageUp = static_cast<char>(153);
inline constexpr char kAltLeft = static_cast<char>(155);
inline constexpr char kAltRight = static_cast<char>(157);
inline constexpr char kAltEnd = static_cast<char>(159);
inline constexpr char kAltDown = static_cast<char>(160);
inline constexpr char kAltPageDown = static_cast<char>(161);
inline constexpr char kAltInsert = static_cast<char>(162);
inline constexpr char kAltDelete = static_cast<char>(163);
}  // namespace scan

// The key text of a key without a character: NUL, then the scan code.
inline std::string ScanKey(char code) {
  return std::string{'\0', code};
}

// The keys without a character that terminals and consoles name, and the modifiers held.
enum class NamedKey {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12
};

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The key text of a named key: NUL and its scan code, alone or with the modifiers held; Alt wins
// over Ctrl and Ctrl over Shift, as on the PC keyboard.
std::string NamedKeyText(NamedKey key, KeyModifiers modifiers);

// "" when no key waits, one character (Enter 13, Esc 27, Backspace 8, Tab 9), or NUL and the
// scan code for a key without one. Not echoed.
std::string ReadKey();

// A key read while the program waited for something else (another process's lock): ReadKey
// gives it, and the others kept so, before any key typed later.
void KeepKeyForLater(std::string key);

// Waits for a key and returns it.
std::string WaitForKey();

// Waits for a key only when someone can press one (keyboard input and screen output are not
// redirected); otherwise returns "" at once, so that a prompt to go on uses up no key of a
// script.
std::string WaitForKeyWhenInteractive();

}  // namespace cuebatch
