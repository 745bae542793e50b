#include "host/posix/child_start.h"

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace cuebatch {
namespace {

// The kernel's own sigaction record: the child calls the kernel directly, so that nothing of
// the C library or a sanitizer's wrappers runs in memory it shares with the parent.
struct KernelSigaction {
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)();
  unsigned long mask;
};

// Set by a child whose execve failed; the parent reads it once the child has gone (vfork
// suspends the parent until then, and the two share this memory).
volatile int start_error = 0;

[[noreturn]] void RunInChild(char* const argv[], const int* signals, std::size_t count,
                             const ChildSetup& setup) {
  for (std::size_t i = 0; i < count; ++i) {
    KernelSigaction action{SIG_DFL, 0, nullptr, 0};
    ::syscall(SYS_rt_sigaction, signals[i], &action, nullptr, sizeof(unsigned long));
  }
  const unsigned long none = 0;
  ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, sizeof none);
  if (setup.process_group >= 0) ::syscall(SYS_setpgid, 0, setup.process_group);
  // The descriptors are 3 or more, so dup3 never meets its own target; the copies it makes
  // do not close on exec.
  if ((setup.input >= 0 && ::syscall(SYS_dup3, setup.input, 0, 0) < 0) ||
      (setup.output >= 0 && ::syscall(SYS_dup3, setup.output, 1, 0) < 0)) {
    start_error = errno;
    ::syscall(SYS_exit_group, 127);
  }
  char* const* environment = setup.environment != nullptr ? setup.environment : environ;
  ::syscall(SYS_execve, argv[0], argv, environment);
  if (errno == ENOEXEC && setup.fallback != nullptr) {
    ::syscall(SYS_execve, setup.fallback[0], setup.fallback, environment);
  }
  start_error = errno;
  ::syscall(SYS_exit_group, 127);
  __builtin_unreachable();
}

}  // namespace

int StartChild(char* const argv[], const std::vector<int>& signals, pid_t* pid,
               const ChildSetup& setup) {
  // The child shares the program's memory until it starts its program. No signal is blocked
  // around the vfork (that would cost two calls a child): a handler of the program that runs in
  // the child meanwhile does only what the signal's default does (terminal_signals).
  start_error = 0;
  const pid_t child = ::vfork();
  if (child == 0) RunInChild(argv, signals.data(), signals.size(), setup);
  const int vfork_error = child < 0 ? errno : 0;
  if (child < 0) return vfork_error;
  if (start_error != 0) {
    const int error = start_error;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return error;
  }
  *pid = child;
  return 0;
}

}  // namespace cuebatch
