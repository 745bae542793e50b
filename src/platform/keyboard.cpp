#include "platform/keyboard.h"

#include "platform/console.h"
#include "platform/host.h"
#include "platform/printer.h"
#include "platform/record_file.h"

namespace cuebatch {

std::string ReadKey() {
  // A print job is complete when the program turns back to the keyboard.
  FlushPrinter();
  // Whatever comes next is read after the wait: another process may have written meanwhile.
  ForgetReadAhead();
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

std::string WaitForKeyWhenInteractive() {
  if (!TheHost().Interactive()) return "";
  return WaitForKey();
}

}  // namespace cuebatch
