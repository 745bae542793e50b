#include "platform/keyboard/keyboard.h"

#include <array>
#include <cstddef>
#include <deque>
#include <string>

#include "host/host.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/console/printer.h"
#include "platform/files/file_watches.h"
#include "platform/files/record_file.h"
#include "platform/machine.h"
#include "platform/program_end.h"

namespace cuebatch {
namespace {

// The scan codes of each named key alone and with Shift, Ctrl and Alt held (0: the PC keyboard
// gave that combination no code).
struct ScanCodes {
  char plain, shift, ctrl, alt;
};

constexpr ScanCodes Fn(int n) {
  return {static_cast<char>(scan::kF1 + n - 1), static_cast<char>(scan::kShiftF1 + n - 1),
          static_cast<char>(scan::kCtrlF1 + n - 1), static_cast<char>(scan::kAltF1 + n - 1)};
}

constexpr std::array<ScanCodes, 22> kScanCodes{{
    {scan::kUp, scan::kUp, scan::kCtrlUp, scan::kAltUp},
    {scan::kDown, scan::kDown, scan::kCtrlDown, scan::kAltDown},
    {scan::kLeft, scan::kLeft, scan::kCtrlLeft, scan::kAltLeft},
    {scan::kRight, scan::kRight, scan::kCtrlRight, scan::kAltRight},
    {scan::kHome, scan::kHome, scan::kCtrlHome, scan::kAltHome},
    {scan::kEnd, scan::kEnd, scan::kCtrlEnd, scan::kAltEnd},
    {scan::kPageUp, scan::kPageUp, scan::kCtrlPageUp, scan::kAltPageUp},
    {scan::kPageDown, scan::kPageDown, scan::kCtrlPageDown, scan::kAltPageDown},
    {scan::kInsert, scan::kInsert, scan::kCtrlInsert, scan::kAltInsert},
    {scan::kDelete, scan::kDelete, scan::kCtrlDelete, scan::kAltDelete},
    Fn(1),
    Fn(2),
    Fn(3),
    Fn(4),
    Fn(5),
    Fn(6),
    Fn(7),
    Fn(8),
    Fn(9),
    Fn(10),
    {scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11},
    {scan::kF12, scan::kShiftF12, scan::kCtrlF12, scan::kAltF12},
}};

struct KeptKeys {
  std::deque<std::string> keys;
};

std::deque<std::string>& Kept() {
  return TheMachine().Get<KeptKeys>().keys;
}

// How long a screen's wait for a key may sleep. A screen polls for keys and repaints between
// polls (the entry form its clock, whose text turns over once a second): the wait lasts until
// the clock's text turns, and once a turn of it has changed nothing on the screen, until a key
// comes. A key starts the rule again, since the screen it leads to may show the clock.
struct KeyWait {
  bool started = false;
  bool sleeps = false;  // the screen shows nothing that changes with time
  std::string clock;    // NowText as the last wait began
  std::uint64_t changes = 0;
};

// The clock's text (NowText) turns at half past each second, since it rounds the hundredths.
int MillisecondsToTheClocksTurn() {
  const ClockReading now = TheHost().Now();
  const int hundredths = now.hundredths < 50 ? 50 - now.hundredths : 150 - now.hundredths;
  // A little past the turn, so that the screen's repaint finds the new text.
  return hundredths * 10 + 10;
}

int WaitForTheNextKey() {
  KeyWait& wait = TheMachine().Get<KeyWait>();
  const std::string clock = NowText();
  const std::uint64_t changes = Console().ChangeCount();
  // The clock turned since the last wait began, and the screen did not change with it.
  if (wait.started && clock != wait.clock && changes == wait.changes) wait.sleeps = true;
  wait.started = true;
  wait.clock = clock;
  wait.changes = changes;
  return wait.sleeps ? Host::kWaitForever : MillisecondsToTheClocksTurn();
}

}  // namespace

std::string NamedKeyText(NamedKey key, KeyModifiers modifiers) {
  const ScanCodes& codes = kScanCodes[static_cast<std::size_t>(key)];
  char code = codes.plain;
  if (modifiers.alt) {
    code = codes.alt;
  } else if (modifiers.ctrl) {
    code = codes.ctrl;
  } else if (modifiers.shift) {
    code = codes.shift;
  }
  return ScanKey(code);
}

std::string ReadKey() {
  // A print job is complete when the program turns back to the keyboard.
  FlushPrinter();
  // Whatever comes next is read after the wait: another process may have written meanwhile.
  ForgetReadAhead();
  FilesMayHaveChanged();
  std::string key;
  if (!Kept().empty()) {
    key = std::move(Kept().front());
    Kept().pop_front();
  } else {
    key = TheHost().AwaitKey(WaitForTheNextKey());
    // The wait may have seen the program's end: the input ended, or a signal came.
    ActOnHostEnd();
  }
  if (!key.empty()) {
    Console().KeyCame();
    TheMachine().Get<KeyWait>() = KeyWait{};
  }
  return key;
}

void KeepKeyForLater(std::string key) {
  Kept().push_back(std::move(key));
}

std::string WaitForKey() {
  for (;;) {
    std::string key = ReadKey();
    if (!key.empty()) return key;
  }
}

std::string WaitForKeyWhenInteractive() {
  if (!TheHost().Interactive()) {
    TheHost().ShowScreen();
    return "";
  }
  return WaitForKey();
}

}  // namespace cuebatch
