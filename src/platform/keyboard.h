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
}  // namespace scan

// "" when no key waits, one character (Enter 13, Esc 27, Backspace 8, Tab 9), or NUL and the
// scan code for a key without one. Not echoed.
std::string ReadKey();

// Waits for a key and returns it.
std::string WaitForKey();

}  // namespace cuebatch
