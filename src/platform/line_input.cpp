#include "platform/line_input.h"

#include "platform/console.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/text.h"

namespace cuebatch {

// A first line editor: typed characters and Backspace; Enter accepts.
std::string ReadLine() {
  std::string line;
  for (;;) {
    const std::string key = WaitForKey();
    if (key == "\r") break;
    if (key == "\b") {
      if (!line.empty()) line.pop_back();
      continue;
    }
    if (key.size() != 1 || static_cast<unsigned char>(key[0]) < 32) continue;
    if (static_cast<int>(line.size()) >= kLineInputLimit) {
      TheHost().Beep();
      continue;
    }
    line += key;
    PrintText(key);
  }
  PrintLine("");
  return line;
}

void ReadLine(std::span<char> field) {
  StoreFixed(field, ReadLine());
}

}  // namespace cuebatch
