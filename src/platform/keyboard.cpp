#include "platform/keyboard.h"

#include "platform/host.h"

namespace cuebatch {

std::string ReadKey() {
  return TheHost().PollKey();
}

std::string WaitForKey() {
  for (;;) {
    std::string key = ReadKey();
    if (!key.empty()) return key;
  }
}

}  // namespace cuebatch
