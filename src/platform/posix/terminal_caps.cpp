#include "platform/posix/terminal_caps.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>

namespace cuebatch {
namespace {

// The terminfo name of each capability, in the order of the enum.
constexpr std::array<const char*, static_cast<std::size_t>(Capability::kCount)> kNames{
    "clear", "cup", "hpa", "cuf", "ech", "sgr0", "bold", "setaf", "setab", "cnorm", "bel", "u7",
};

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

}  // namespace

std::string TerminalCaps::Format(Capability cap, int first, int second) const {
  const std::string& pattern = Get(cap);
  if (pattern.empty()) return "";
  // tiparm reads the pattern only; it takes a char* for historical reasons.
  const char* filled = ::tiparm(const_cast<char*>(pattern.c_str()), first, second);
  return filled == nullptr ? "" : WithoutPadding(filled);
}

std::optional<TerminalCaps> LoadTerminalCaps(const std::string& term) {
  int error = 0;
  // Only the entry is read here; the size is asked of the terminal itself.
  if (::setupterm(const_cast<char*>(term.c_str()), STDOUT_FILENO, &error) != OK) {
    return std::nullopt;
  }
  TerminalCaps caps;
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    const char* value = ::tigetstr(const_cast<char*>(kNames[i]));
    // tigetstr gives (char*)-1 for a name that is not a string capability, 0 for one missing.
    if (value != nullptr && value != reinterpret_cast<char*>(-1)) {
      caps.strings[i] = std::string(value);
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
        Capability::kCursorVisible, Capability::kBell, Capability::kCursorRequest}) {
    std::string& value = caps.strings[static_cast<std::size_t>(cap)];
    value = WithoutPadding(value.c_str());
  }
  return caps;
}

}  // namespace cuebatch
