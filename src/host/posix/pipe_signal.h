// Writing into a pipe whose reader has gone: EPIPE for the writer, not the end of the program.
#pragma once

#include <signal.h>

namespace cuebatch {

// While it lives, SIGPIPE is blocked; one that came meanwhile is taken away before the mask is
// put back, so that it never reaches the program.
class PipeSignalBlocked {
 public:
  PipeSignalBlocked();
  ~PipeSignalBlocked();
  PipeSignalBlocked(const PipeSignalBlocked&) = delete;
  PipeSignalBlocked& operator=(const PipeSignalBlocked&) = delete;

 private:
  sigset_t pipe_{};
  sigset_t previous_{};
  bool was_pending_ = false;
};

}  // namespace cuebatch
