#include "platform/machine.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace cuebatch {
namespace {

Machine* installed = nullptr;

}  // namespace

std::size_t Machine::NextSlot() {
  static std::atomic<std::size_t> next{0};
  return next++;
}

Machine& TheMachine() {
  if (installed == nullptr) {
    std::fputs("cuebatch: no machine installed\n", stderr);
    std::abort();
  }
  return *installed;
}

void SetMachine(Machine* machine) {
  installed = machine;
}

}  // namespace cuebatch
