#include "runner/dry_run.h"

#include <string>

#include "host/host.h"
#include "platform/command_tail.h"
#include "platform/files/record_file.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "platform/text.h"
#include "runner/event_runner.h"
#include "runner/run_trust.h"
#include "store/compaction.h"
#include "store/event_store.h"

namespace cuebatch {
namespace {

// The lines go out once the store is read and its locks are given up: a reader of the output
// that is slow to take it (a pager) never holds up a session that writes the store.
struct ShownLines {
  std::string pending;
};

std::string& Pending() {
  return TheMachine().Get<ShownLines>().pending;
}

void WritePending() {
  std::string& pending = Pending();
  if (pending.empty()) return;
  WriteStandardOutput(pending);
  pending.clear();
}

// What was shown before a fatal error comes out ahead of its message.
void WritePendingAtTheEnd(int /*exit_code*/, std::string_view /*why*/) {
  WritePending();
}

class DryRun final : public RunWatcher {
 public:
  bool Runs(std::int16_t number, const EventRecord& event) override {
    const Host& host = TheHost();
    std::string& pending = Pending();
    pending += std::to_string(number);
    pending += '\t';
    host.AppendLocaleText(pending, Trim(event.Text(EventName)));
    pending += '\t';
    host.AppendLocaleText(pending, DirLine(event));
    pending += '\t';
    host.AppendLocaleText(pending, ProgramLine(event));
    pending += '\n';
    return false;
  }
  void Starts(std::int16_t, const EventRecord&) override {}
  bool Ended(std::int16_t, const EventRecord&, const EventOutcome&) override { return true; }
};

}  // namespace

void ShowActiveEvents() {
  SetEndingNote(WritePendingAtTheEnd);
  OpenStoreToRead();
  if (const std::string reason = UntrustedRunReason(); !reason.empty()) {
    WriteStandardError(
        "cuebatch: warning: " + TrustNotice("a run as root would be refused", reason) + "\n");
  }
  if (!IsOpen(kStoreChannel) && ScratchFileStranded()) {
    WriteStandardError(
        "cuebatch: warning: DATA\\VUDO.DAT is missing; a run would first put DATA\\VUDO.TXT in "
        "its place and run its events\n");
  }
  DryRun shown;
  RunActiveEvents(&shown);
  SetEndingNote(nullptr);
  WritePending();
  EndProgram();
}

}  // namespace cuebatch
