#include "host/windows/files/held_children.h"

namespace cuebatch {
namespace {

int& HoldCount() {
  static int count = 0;
  return count;
}

// The job the held children go into: it kills every process in it once its one handle, this
// program's, is closed, which it is when the program ends, however it ends.
HANDLE KillingJob() {
  static const HANDLE job = [] {
    HANDLE made = CreateJobObjectW(nullptr, nullptr);
    if (made == nullptr) return made;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits) ==
        0) {
      CloseHandle(made);
      return static_cast<HANDLE>(nullptr);
    }
    return made;
  }();
  return job;
}

}  // namespace

void HoldChildrenToThisProgram(bool hold) {
  HoldCount() += hold ? 1 : -1;
}

HANDLE JobOfHeldChildren() {
  return HoldCount() > 0 ? KillingJob() : nullptr;
}

}  // namespace cuebatch
