#include "platform/console/printer.h"

#include <string>

#include "host/host.h"
#include "platform/machine.h"
#include "platform/program_end.h"

namespace cuebatch {
namespace {

// What has been printed since the last job went out.
struct PrintJob {
  std::string bytes;
};

std::string& PendingJob() {
  return TheMachine().Get<PrintJob>().bytes;
}

// The runtime error a printer that did not take the job stops the program with.
RuntimeError PrinterError(PrinterFailure failure) {
  switch (failure) {
    case PrinterFailure::kTimeout:
      return RuntimeError::kDeviceTimeout;
    case PrinterFailure::kOutOfPaper:
      return RuntimeError::kOutOfPaper;
    default:
      return RuntimeError::kDeviceFault;
  }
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
  const PrinterFailure failure = TheHost().PrintJob(job);
  if (failure != PrinterFailure::kNone) Fatal(PrinterError(failure), "PRINTER");
}

void DiscardPrinter() {
  PendingJob().clear();
}

}  // namespace cuebatch
