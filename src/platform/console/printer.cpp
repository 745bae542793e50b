#include "platform/console/printer.h"

#include <string>

#include "host/host.h"
#include "platform/machine.h"

namespace cuebatch {
namespace {

// What has been printed since the last job went out.
struct PrintJob {
  std::string bytes;
};

std::string& PendingJob() {
  return TheMachine().Get<PrintJob>().bytes;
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
