#include "host/posix/terminfo.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/keyboard/keyboard.h"

namespace cuebatch {
namespace {

// The terminfo name of each capability, keyed by the capability and kept in its order, so that
// the strings are read into their places by index.
struct CapabilityName {
  Capability cap;
  const char* name;
};
constexpr std::array<CapabilityName, static_cast<std::size_t>(Capability::kCount)> kNames{{
    {Capability::kClearScreen, "clear"},
    {Capability::kCursorAddress, "cup"},
    {Capability::kColumnAddress, "hpa"},
    {Capability::kCursorRight, "cuf"},
    {Capability::kEraseChars, "ech"},
    {Capability::kResetAttributes, "sgr0"},
    {Capability::kBold, "bold"},
    {Capability::kForeground, "setaf"},
    {Capability::kBackground, "setab"},
    {Capability::kCursorVisible, "cnorm"},
    {Capability::kBell, "bel"},
    {Capability::kKeypadOn, "smkx"},
    {Capability::kKeypadOff, "rmkx"},
    {Capability::kEnterAcs, "smacs"},
    {Capability::kExitAcs, "rmacs"},
    {Capability::kEnableAcs, "enacs"},
    {Capability::kUnderline, "smul"},
    {Capability::kInsertChars, "ich"},
    {Capability::kCursorRequest, "u7"},
    {Capability::kDeviceRequest, "u9"},
    {Capability::kClearToEnd, "ed"},
    {Capability::kEnterAlternateScreen, "smcup"},
    {Capability::kExitAlternateScreen, "rmcup"},
    {Capability::kBackgroundRequest, nullptr},  // not in terminfo: see BackgroundRequest
    {Capability::kLightCursor, nullptr},        // Cs, filled in: see LightCursor
    {Capability::kCursorColorReset, "Cr"},
}};

constexpr bool InEnumOrder() {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (static_cast<std::size_t>(kNames[i].cap) != i) return false;
  }
  return true;
}
static_assert(InEnumOrder(), "one entry for each capability, in the order of the enum");

// The question for the terminal's own background colour (OSC 11), for a terminal with colours.
// Consoles with a palette of their own (the Linux and BSD consoles, ANSI.SYS) do not take an
// operating system command, and their background is black.
constexpr const char* kBackgroundQuestion = "\x1b]11;?\x1b\\";
std::string BackgroundRequest(const std::string& term, int colors) {
  if (colors < 8) return "";
  for (const char* console : {"linux", "cons", "ansi", "pcansi"}) {
    if (term.rfind(console, 0) == 0) return "";
  }
  return kBackgroundQuestion;
}

// The question for the device attributes, which every terminal in use answers.
constexpr const char* kDeviceQuestion = "\x1b[c";

// The colour of the cursor on a light terminal while the program has it: the light grey of the
// DOS text cursor, which shows on the black and on every colour of the screens.
constexpr const char* kLightCursorColor = "rgb:aaaa/aaaa/aaaa";

// The keys terminfo names, and their key texts. kLFT5 and the like are the extended names
// (xterm and most of its kin) of the keys with Ctrl.
struct KeyName {
  const char* name;
  char code;
};
constexpr KeyName kKeyNames[] = {
    {"kcuu1", scan::kUp},      {"kcud1", scan::kDown},     {"kcub1", scan::kLeft},
    {"kcuf1", scan::kRight},   {"khome", scan::kHome},     {"kend", scan::kEnd},
    {"kpp", scan::kPageUp},    {"knp", scan::kPageDown},   {"kich1", scan::kInsert},
    {"kdch1", scan::kDelete},  {"kf1", scan::kF1},         {"kf2", scan::kF1 + 1},
    {"kf3", scan::kF1 + 2},    {"kf4", scan::kF1 + 3},     {"kf5", scan::kF1 + 4},
    {"kf6", scan::kF1 + 5},    {"kf7", scan::kF1 + 6},     {"kf8", scan::kF1 + 7},
    {"kf9", scan::kF1 + 8},    {"kf10", scan::kF1 + 9},    {"kf11", scan::kF11},
    {"kf12", scan::kF12},      {"kLFT5", scan::kCtrlLeft}, {"kRIT5", scan::kCtrlRight},
    {"kEND5", scan::kCtrlEnd}, {"kHOM5", scan::kCtrlHome},
};

// A string capability of the loaded entry, "" when it has none.
std::string StringCap(const char* name) {
  const char* value = ::tigetstr(const_cast<char*>(name));
  // tigetstr gives (char*)-1 for a name that is not a string capability, 0 for one missing.
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
  return value;
}

// Drops terminfo's padding ("$<5>", "$<2*/>"): a delay for hardware terminals, not a byte to send.
std::string WithoutPadding(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = p + 2;
      while (*end != '\0' && *end != '>') ++end;
      if (*end == '>') {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

// A capability's parameters filled in by terminfo's formatter, its padding dropped.
std::string FillParameters(const std::string& pattern, int first, int second) {
  // tiparm reads the pattern only; it takes a char* for historical reasons.
  const char* filled = ::tiparm(const_cast<char*>(pattern.c_str()), first, second);
  return filled == nullptr ? "" : WithoutPadding(filled);
}

// Cs of the loaded entry with the light cursor's colour filled in; "" without Cs or Cr.
std::string LightCursor() {
  const std::string set = StringCap("Cs");
  if (set.empty() || StringCap("Cr").empty()) return "";
  const char* filled = ::tiparm(const_cast<char*>(set.c_str()), kLightCursorColor);
  return filled == nullptr ? "" : WithoutPadding(filled);
}

}  // namespace

std::optional<TerminalCaps> LoadTerminalCaps(const std::string& term) {
  int error = 0;
  // Only the entry is read here; the size is asked of the terminal itself.
  if (::setupterm(const_cast<char*>(term.c_str()), STDOUT_FILENO, &error) != OK) {
    return std::nullopt;
  }
  TerminalCaps caps;
  caps.formatter = FillParameters;
  for (const CapabilityName& entry : kNames) {
    if (entry.name != nullptr)
      caps.strings[static_cast<std::size_t>(entry.cap)] = StringCap(entry.name);
  }
  caps.line_drawing = StringCap("acsc");
  caps.strings[static_cast<std::size_t>(Capability::kLightCursor)] = LightCursor();
  for (const KeyName& key : kKeyNames) {
    // Only sequences: a key that sends one plain byte is read as that byte.
    std::string sequence = StringCap(key.name);
    if (sequence.size() >= 2 && sequence[0] == '\x1b') {
      caps.keys.emplace_back(std::move(sequence), ScanKey(key.code));
    }
  }
  caps.colors = std::max(0, ::tigetnum(const_cast<char*>("colors")));
  caps.erases_in_background = ::tigetflag(const_cast<char*>("bce")) > 0;
  caps.wraps_at_margin = ::tigetflag(const_cast<char*>("am")) > 0;
  caps.delays_wrap = ::tigetflag(const_cast<char*>("xenl")) > 0;
  // Everything needed is copied out; the entry itself is not kept.
  ::del_curterm(cur_term);
  // The strings are kept raw, padding included, so that tiparm sees them as terminfo wrote
  // them; padding is dropped after formatting. Those without parameters are dropped here.
  for (Capability cap :
       {Capability::kClearScreen, Capability::kResetAttributes, Capability::kBold,
        Capability::kCursorVisible, Capability::kBell, Capability::kKeypadOn,
        Capability::kKeypadOff, Capability::kEnterAcs, Capability::kExitAcs, Capability::kEnableAcs,
        Capability::kUnderline, Capability::kCursorRequest, Capability::kDeviceRequest,
        Capability::kClearToEnd, Capability::kEnterAlternateScreen,
        Capability::kExitAlternateScreen, Capability::kCursorColorReset}) {
    std::string& value = caps.strings[static_cast<std::size_t>(cap)];
    value = WithoutPadding(value.c_str());
  }
  std::string& device = caps.strings[static_cast<std::size_t>(Capability::kDeviceRequest)];
  if (device.empty() && caps.Has(Capability::kCursorRequest)) device = kDeviceQuestion;
  caps.strings[static_cast<std::size_t>(Capability::kBackgroundRequest)] =
      BackgroundRequest(term, caps.colors);
  return caps;
}

TerminalColors ParseColorsVariable(std::string_view value) {
  const auto number = [](std::string_view field) {
    if (field.empty() || field.size() > 2) return -1;
    int n = 0;
    for (char c : field) {
      if (c < '0' || c > '9') return -1;
      n = n * 10 + (c - '0');
    }
    return n;
  };
  const auto last_semicolon = value.rfind(';');
  if (last_semicolon == std::string_view::npos) return {};
  TerminalColors colors;
  colors.foreground = number(value.substr(0, value.find(';')));
  const std::string_view last = value.substr(last_semicolon + 1);
  if (const int background = number(last); background >= 0) {
    colors.light = background == 7 || (background >= 9 && background <= 15);
  } else if (last == "default") {
    colors.light = (colors.foreground >= 0 && colors.foreground <= 6) || colors.foreground == 8;
  }
  return colors;
}

void AddRxvtCursorColors(TerminalCaps& caps, const std::string& term, int foreground) {
  if (term.rfind("rxvt", 0) != 0 || foreground < 0 || foreground > 15 ||
      caps.Has(Capability::kLightCursor)) {
    return;
  }
  caps.strings[static_cast<std::size_t>(Capability::kLightCursor)] =
      std::string("\x1b]12;") + kLightCursorColor + "\x07";
  caps.strings[static_cast<std::size_t>(Capability::kCursorColorReset)] =
      "\x1b]12;" + std::to_string(foreground) + "\x07";
}

TerminalCaps AnsiTerminalCaps() {
  TerminalCaps caps;
  // The strings are written in terminfo's language, so its formatter fills them in too.
  caps.formatter = FillParameters;
  const auto set = [&caps](Capability cap, const char* value) {
    // (A new string moved in: assigning the characters trips a false -Wrestrict in GCC 12.)
    caps.strings[static_cast<std::size_t>(cap)] = std::string(value);
  };
  set(Capability::kClearScreen, "\x1b[H\x1b[2J");
  set(Capability::kCursorAddress, "\x1b[%i%p1%d;%p2%dH");
  set(Capability::kColumnAddress, "\x1b[%i%p1%dG");
  set(Capability::kCursorRight, "\x1b[%p1%dC");
  set(Capability::kEraseChars, "\x1b[%p1%dX");
  set(Capability::kResetAttributes, "\x1b[m");
  set(Capability::kBold, "\x1b[1m");
  // 30-37 for the first eight colours, 90-97 for the bright ones.
  set(Capability::kForeground, "\x1b[%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;m");
  set(Capability::kBackground, "\x1b[%?%p1%{8}%<%t4%p1%d%e10%p1%{8}%-%d%;m");
  set(Capability::kCursorVisible, "\x1b[?25h");
  set(Capability::kBell, "\x07");
  set(Capability::kEnterAcs, "\x1b(0");
  set(Capability::kExitAcs, "\x1b(B");
  set(Capability::kUnderline, "\x1b[4m");
  set(Capability::kInsertChars, "\x1b[%p1%d@");
  set(Capability::kCursorRequest, "\x1b[6n");
  set(Capability::kDeviceRequest, kDeviceQuestion);
  set(Capability::kClearToEnd, "\x1b[J");
  set(Capability::kEnterAlternateScreen, "\x1b[?1049h");
  set(Capability::kExitAlternateScreen, "\x1b[?1049l");
  set(Capability::kBackgroundRequest, kBackgroundQuestion);
  set(Capability::kLightCursor, (std::string("\x1b]12;") + kLightCursorColor + "\x07").c_str());
  set(Capability::kCursorColorReset, "\x1b]112\x07");
  caps.colors = 16;
  caps.erases_in_background = true;
  caps.wraps_at_margin = true;
  caps.delays_wrap = true;
  caps.line_drawing = "jjkkllmmnnqqttuuvvwwxx";
  return caps;
}

}  // namespace cuebatch
