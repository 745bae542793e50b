// Console key events as key texts, and the command lines children are started with.
#include "host/windows/console_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/windows/child_process.h"
#include "platform/keyboard/keyboard.h"

namespace cuebatch {
namespace {

KEY_EVENT_RECORD Key(WORD virtual_key, WORD scan_code, wchar_t character, DWORD state = 0,
                     BOOL down = TRUE) {
  KEY_EVENT_RECORD event{};
  event.bKeyDown = down;
  event.wRepeatCount = 1;
  event.wVirtualKeyCode = virtual_key;
  event.wVirtualScanCode = scan_code;
  event.uChar.UnicodeChar = character;
  event.dwControlKeyState = state;
  return event;
}

TEST(ConsoleKeysTest, EventsBecomeTheDosKeyTexts) {
  const struct {
    const char* what;
    KEY_EVENT_RECORD event;
    std::string text;
  } cases[] = {
      {"letter", Key('A', 0x1E, L'a'), "a"},
      {"capital", Key('A', 0x1E, L'A', SHIFT_PRESSED), "A"},
      {"Enter", Key(VK_RETURN, 0x1C, L'\r'), "\r"},
      {"Esc", Key(VK_ESCAPE, 0x01, 0x1B), "\x1b"},
      {"Backspace", Key(VK_BACK, 0x0E, L'\b'), "\b"},
      {"Tab", Key(VK_TAB, 0x0F, L'\t'), "\t"},
      {"Shift+Tab", Key(VK_TAB, 0x0F, L'\t', SHIFT_PRESSED), ScanKey(scan::kShiftTab)},
      {"Ctrl+A", Key('A', 0x1E, 0x01, LEFT_CTRL_PRESSED), "\x01"},
      {"Ctrl+2", Key('2', 0x03, 0, LEFT_CTRL_PRESSED), ScanKey(scan::kCtrlAt)},
      {"code page 437 letter", Key(0, 0, L'\u00e9'), "\x82"},
      {"box drawing", Key(0, 0, L'\u2500'), "\xc4"},
      {"not in code page 437", Key(0, 0, L'\u20ac'), ""},
      {"Up", Key(VK_UP, 0x48, 0, ENHANCED_KEY), ScanKey(scan::kUp)},
      {"Ctrl+Left", Key(VK_LEFT, 0x4B, 0, RIGHT_CTRL_PRESSED), ScanKey(scan::kCtrlLeft)},
      {"Alt+Home", Key(VK_HOME, 0x47, 0, LEFT_ALT_PRESSED), ScanKey(scan::kAltHome)},
      {"Delete", Key(VK_DELETE, 0x53, 0), ScanKey(scan::kDelete)},
      {"Page Down", Key(VK_NEXT, 0x51, 0), ScanKey(scan::kPageDown)},
      {"F1", Key(VK_F1, 0x3B, 0), ScanKey(scan::kF1)},
      {"Shift+F10", Key(VK_F10, 0x44, 0, SHIFT_PRESSED), ScanKey(scan::kShiftF1 + 9)},
      {"Ctrl+F12", Key(VK_F12, 0x58, 0, LEFT_CTRL_PRESSED), ScanKey(scan::kCtrlF12)},
      {"Alt+F2", Key(VK_F2, 0x3C, 0, LEFT_ALT_PRESSED), ScanKey(scan::kAltF1 + 1)},
      {"Alt+Q", Key('Q', 0x10, L'q', LEFT_ALT_PRESSED), ScanKey(0x10)},
      {"Alt+1", Key('1', 0x02, L'1', LEFT_ALT_PRESSED), ScanKey(120)},
      {"Alt+0", Key('0', 0x0B, L'0', LEFT_ALT_PRESSED), ScanKey(static_cast<char>(129))},
      {"AltGr types its character", Key('Q', 0x10, L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED),
       "@"},
      {"Shift alone", Key(VK_SHIFT, 0x2A, 0, SHIFT_PRESSED), ""},
      {"a release", Key('A', 0x1E, L'a', 0, FALSE), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ConsoleKeyText(c.event), c.text) << c.what;
}

TEST(ChildCommandLineTest, CommandProcessorLinesPassVerbatimOthersAreQuoted) {
  const struct {
    std::vector<std::string> argv;
    std::wstring line;
  } cases[] = {
      {{"C:\\Windows\\System32\\cmd.exe", "/C", "ECHO \"A B\" & DIR"},
       L"\"C:\\Windows\\System32\\cmd.exe\" /S /C \"ECHO \"A B\" & DIR\""},
      {{"C:\\Tools\\my prog.exe", "plain", "two words", "quote\"d", "tail\\"},
       L"\"C:\\Tools\\my prog.exe\" plain \"two words\" \"quote\\\"d\" tail\\"},
      {{"p.exe", "", "a\\\\\"b", "end \\\\"}, L"p.exe \"\" \"a\\\\\\\\\\\"b\" \"end \\\\\\\\\""},
      // UTF-8 host texts reach the child as UTF-16.
      {{"C:\\cmd.exe", "/C", "ECHO \xc3\xa9"}, L"\"C:\\cmd.exe\" /S /C \"ECHO \u00e9\""},
      // The program's path gets backslashes (wine reads "/EV" as a Unix path); its arguments
      // are the program's own.
      {{"/EV/SUB/p.exe", "/x", "a/b"}, L"\\EV\\SUB\\p.exe /x a/b"},
      {{"C:/Windows/System32/cmd.exe", "/C", "ECHO a/b"},
       L"\"C:\\Windows\\System32\\cmd.exe\" /S /C \"ECHO a/b\""},
  };
  for (const auto& c : cases) EXPECT_EQ(ChildCommandLine(c.argv), c.line) << c.argv[0];
}

}  // namespace
}  // namespace cuebatch
