#include "platform/printer.h"

#include <string>

#include "platform/host.h"

namespace cuebatch {
namespace {
std::string& PendingJob() {
  static std::string job;
  return job;
}
}  // namespace

void PrinterWrite(std::string_view text, bool line_end) {
  PendingJob() += text;
  if (line_end) PendingJob() += "\r\n";
}

void FlushPrinter() {
  if (PendingJob().empty()) return;
  std::string job;
  job.swap(PendingJob());
  TheHost().PrintJob(job);
}

void DiscardPrinter() {
  PendingJob().clear();
}

}  // namespace cuebatch
