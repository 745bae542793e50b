// A pipeline of child programs on a POSIX host: the stages started together with their
// standard input and output joined by pipes, opened on the null device, on the caller's files,
// fed from bytes or collected, and all waited for.
//
// The stages run in the program's own process group, as a shell without job control runs them:
// Ctrl+C reaches every stage, and every stage may read the terminal. A caller that wants to end
// the whole pipeline at once (a test with a time limit) asks for a group of their own.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <vector>

#include "host/host.h"

namespace cuebatch {

// Runs the stages and waits for all of them. In each child the given signals are set to their
// default action. With own_group, the stages make a process group of their own, whose id is
// stored there as soon as its first stage has started.
PipelineOutcome RunPipelineStages(const PipelineRun& run, const std::vector<int>& default_signals,
                                  std::atomic<pid_t>* own_group = nullptr);

}  // namespace cuebatch
