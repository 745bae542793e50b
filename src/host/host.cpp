#include "host/host.h"

#include <cstdio>
#include <cstdlib>

#include "platform/text.h"

namespace cuebatch {
namespace {
Host* active_host = nullptr;
}  // namespace

void Host::Reraise(int signal_number) {
  End(128 + signal_number);
  std::abort();  // a host's End never returns
}

PipelineOutcome Host::RunPipeline(const PipelineRun& run) {
  PipelineOutcome outcome;
  outcome.stages.assign(run.stages.size(), ChildOutcome(SpawnResult::kNotStartable));
  outcome.captured.assign(run.stages.size(), std::string());
  return outcome;
}

std::string Host::SignalName(int signal_number) const {
  return std::to_string(signal_number);
}

void Host::AppendLocaleText(std::string& out, std::string_view cp437) const {
  out += Cp437ToUtf8(cp437);
}

Host& TheHost() {
  if (active_host == nullptr) {
    std::fputs("cuebatch: no platform installed\n", stderr);
    std::abort();
  }
  return *active_host;
}

void SetHost(Host* host) {
  active_host = host;
}

}  // namespace cuebatch
