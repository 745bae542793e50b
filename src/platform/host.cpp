#include "platform/host.h"

#include <cstdio>
#include <cstdlib>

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
