#include "platform/keyboard.h"

#include "platform/console.h"
#include "platform/host.h"
#include "platform/printer.h"

namespace cuebatch {

std::string ReadKey() {
  // A print job is complete when the program turns back to the keyboard.
  FlushPrinter();
  std::string key = TheHost().PollKey();
  if (!key.empty()) Console().KeyCame();
  return key;
}

std::string WaitForKey() {
  for (;;) {
    std::string key = ReadKey();
    if (!key.empty()) return key;
  }
}

}  // namespace cuebatch
