// What a terminal can do: the few capabilities the screen needs, kept as strings, so that no
// escape sequence is written into the code. Where they come from (a terminfo entry, built-in
// ANSI ones) is the host's business; so is filling in their parameters, which is done by the
// formatter of the database they came from, given with them.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace cuebatch {

enum class Capability : std::size_t {
  kClearScreen,      // clear: blank the screen, cursor home
  kCursorAddress,    // cup: row, column (from 0)
  kColumnAddress,    // hpa: column (from 0) on the cursor's row
  kCursorRight,      // cuf: n columns right
  kEraseChars,       // ech: blank n cells from the cursor, which stays
  kResetAttributes,  // sgr0
  kBold,             // bold
  kForeground,       // setaf: ANSI colour number
  kBackground,       // setab: ANSI colour number
  kCursorVisible,    // cnorm
  kBell,             // bel
  kKeypadOn,         // smkx: the keys send their application sequences
  kKeypadOff,        // rmkx
  kEnterAcs,         // smacs: the line-drawing set
  kExitAcs,          // rmacs
  kEnableAcs,        // enacs: makes the line-drawing set the one smacs selects
  kUnderline,        // smul
  kInsertChars,      // ich: n blank cells inserted at the cursor, the rest of the row pushed on
  kCursorRequest,    // u7: asks the terminal where its cursor is (the answer comes as input)
  kDeviceRequest,    // u9: asks what the terminal is; every terminal in use answers
  kClearToEnd,       // ed: blank from the cursor to the end of the screen
  kEnterAlternateScreen,  // smcup
  kExitAlternateScreen,   // rmcup
  // OSC 11 with "?": asks the terminal for its own background colour. No terminfo entry names
  // it; it is there for the terminals that take the question.
  kBackgroundRequest,
  // Cs filled in with the DOS cursor's light grey, and Cr, which gives the terminal's own cursor
  // colour back (both extended terminfo names, of xterm, VTE, kitty and tmux).
  kLightCursor,
  kCursorColorReset,
  kCount,
};

// Fills a capability's parameters in: the pattern, and its first and second parameter.
using CapabilityFormatter = std::string (*)(const std::string& pattern, int first, int second);

struct TerminalCaps {
  // The capability strings with terminfo's padding removed; "" when the entry lacks one.
  std::array<std::string, static_cast<std::size_t>(Capability::kCount)> strings;
  int colors = 0;
  bool erases_in_background = false;  // bce: blanks take the current background
  bool wraps_at_margin = false;       // am: writing the last column wraps
  bool delays_wrap = false;           // xenl: the wrap waits for the next character
  // acsc: pairs of a VT100 line-drawing letter and what to send for it in the line-drawing set.
  std::string line_drawing;
  // What the keys send (kcuu1, kdch1, kf1, ...), each with its key text.
  std::vector<std::pair<std::string, std::string>> keys;
  // How the parameters of these strings are filled in; none when no string has any.
  CapabilityFormatter formatter = nullptr;

  const std::string& Get(Capability cap) const { return strings[static_cast<std::size_t>(cap)]; }
  bool Has(Capability cap) const { return !Get(cap).empty(); }
  // The capability with its parameters filled in; "" when the entry lacks it.
  std::string Format(Capability cap, int first, int second = 0) const {
    const std::string& pattern = Get(cap);
    return pattern.empty() || formatter == nullptr ? "" : formatter(pattern, first, second);
  }
  // A screen can be drawn: the cursor can be placed and the screen cleared.
  bool CanDrawScreen() const {
    return Has(Capability::kCursorAddress) && Has(Capability::kClearScreen);
  }
  // Colours can be set: at least eight, with the ANSI colour capabilities.
  bool HasColors() const {
    return colors >= 8 && Has(Capability::kForeground) && Has(Capability::kBackground);
  }
};

}  // namespace cuebatch
