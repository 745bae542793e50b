// Console key events turned into key texts as ReadKey gives them: one character, or NUL and the
// scan code of a key without one.
//
// The console reports each key with its virtual key, its PC scan code, the character it typed
// (UTF-16) and the modifiers held. A character becomes its code page 437 byte (one the code page
// lacks is dropped); Alt with a letter or digit, Shift with Tab, and the cursor, editing and
// function keys become NUL and the scan code the PC keyboard gave them. Key releases and the
// modifier keys alone are no keys.
#pragma once

#include <windows.h>

#include <string>

namespace cuebatch {

// The key text of one key event ("" when it makes no key); the event's repeat count is the
// caller's.
std::string ConsoleKeyText(const KEY_EVENT_RECORD& event);

}  // namespace cuebatch
