#include "host/posix/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace cuebatch {
namespace {

int wake_pipe[2] = {-1, -1};
volatile sig_atomic_t pending_end = 0;
volatile sig_atomic_t pending_resize = 0;
volatile sig_atomic_t pending_suspend = 0;
volatile sig_atomic_t pending_resume = 0;
volatile sig_atomic_t pending_any = 0;
// Set while a child program runs; the handlers read it, so that handing the keyboard's signals
// to the child and back costs no call.
volatile sig_atomic_t child_running = 0;
// The program's own process: until its execve a child started by vfork runs these handlers too,
// and there each signal does what its default does, as it would once the program has started.
pid_t program_pid = 0;

// What the fatal-signal handler restores.
volatile sig_atomic_t crash_restore_set = 0;
int crash_tty_fd = -1;
termios crash_modes{};
bool crash_have_modes = false;
int crash_screen_fd = -1;
char crash_bytes[160];
std::size_t crash_length = 0;

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// The signals among those that were ignored when the program started.
sigset_t ignored_at_start;
bool ignored_known = false;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The kernel's own sigaction record, for a handler that may run in a child started by vfork,
// where nothing of the C library's or a sanitizer's bookkeeping may change.
struct KernelSigaction {
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)();
  unsigned long mask;
};

// Lets the signal take its default action on this process, now.
void TakeDefaultAction(int signal_number) {
  KernelSigaction action{SIG_DFL, 0, nullptr, 0};
  ::syscall(SYS_rt_sigaction, signal_number, &action, nullptr, sizeof(unsigned long));
  const unsigned long unblock = 1ul << (signal_number - 1);
  ::syscall(SYS_kill, ::syscall(SYS_getpid), signal_number);
  ::syscall(SYS_rt_sigprocmask, SIG_UNBLOCK, &unblock, nullptr, sizeof unblock);
}

void Handle(int signal_number, void (*handler)(int), int flags);
void OnSignal(int signal_number);

// A signal that belongs to the child while it runs: Ctrl+C and Ctrl+\ are ignored by the
// program, which waits; Ctrl+Z stops the program as it stops the child.
void OnSignalWhileChildRuns(int signal_number) {
  if (signal_number != SIGTSTP) return;
  TakeDefaultAction(SIGTSTP);
  // Stopped until continued; the handler is back for the next Ctrl+Z.
  Handle(SIGTSTP, OnSignal, SA_RESTART);
}

// Whether this handler runs in a child started by vfork that has not yet started its program.
bool InChildBeforeItsProgram() {
  return ::syscall(SYS_getpid) != program_pid;
}

void OnSignal(int signal_number) {
  const int saved_errno = errno;
  if (InChildBeforeItsProgram()) {
    // Nothing of the program's own may change from the child, which shares its memory.
    TakeDefaultAction(signal_number);
    errno = saved_errno;
    return;
  }
  if (child_running != 0 &&
      (signal_number == SIGINT || signal_number == SIGQUIT || signal_number == SIGTSTP)) {
    OnSignalWhileChildRuns(signal_number);
    errno = saved_errno;
    return;
  }
  switch (signal_number) {
    case SIGWINCH:
      pending_resize = 1;
      break;
    case SIGTSTP:
      pending_suspend = 1;
      break;
    case SIGCONT:
      pending_resume = 1;
      break;
    default:
      if (pending_end == 0) pending_end = signal_number;
      break;
  }
  pending_any = 1;
  const char byte = 1;
  // A full pipe already wakes the wait; the byte is not needed then.
  [[maybe_unused]] const ssize_t written = ::write(wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

void OnFatalSignal(int signal_number) {
  if (crash_restore_set != 0 && !InChildBeforeItsProgram()) {
    if (crash_have_modes) ::tcsetattr(crash_tty_fd, TCSANOW, &crash_modes);
    [[maybe_unused]] const ssize_t written = ::write(crash_screen_fd, crash_bytes, crash_length);
  }
  // The handler was installed to run once; the signal again now does what it would have done.
  ::raise(signal_number);
}

void Handle(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signal_number, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  program_pid = ::getpid();
  if (wake_pipe[0] < 0 && ::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;
  }
  if (!ignored_known) {
    sigemptyset(&ignored_at_start);
    for (int s : kEndSignals) {
      struct sigaction current {};
      if (::sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
        sigaddset(&ignored_at_start, s);
      }
    }
    ignored_known = true;
  }
  for (int s : kEndSignals) {
    // A signal the program was started with ignored (a background job, nohup) stays ignored.
    if (!IgnoredAtStart(s)) Handle(s, OnSignal, 0);
  }
  for (int s : {SIGWINCH, SIGTSTP, SIGCONT}) Handle(s, OnSignal, SA_RESTART);
  for (int s : kFatalSignals) Handle(s, OnFatalSignal, SA_RESETHAND | SA_NODEFER);
  // A closed pipe or terminal shows as a failed write, not as the end of the program.
  Handle(SIGPIPE, SIG_IGN, 0);
}

int SignalWakeFd() {
  return wake_pipe[0];
}

PendingSignals TakeSignals() {
  if (pending_any == 0) return PendingSignals{};
  pending_any = 0;
  char buffer[64];
  while (wake_pipe[0] >= 0 && ::read(wake_pipe[0], buffer, sizeof buffer) > 0) {
  }
  PendingSignals pending;
  pending.end = pending_end;
  pending.resize = pending_resize != 0;
  pending.suspend = pending_suspend != 0;
  pending.resume = pending_resume != 0;
  pending_resize = 0;
  pending_suspend = 0;
  pending_resume = 0;
  return pending;
}

void SetCrashRestore(int tty_fd, const termios* modes, int screen_fd, std::string_view bytes) {
  crash_restore_set = 0;
  crash_tty_fd = tty_fd;
  crash_have_modes = modes != nullptr;
  if (modes != nullptr) crash_modes = *modes;
  crash_screen_fd = screen_fd;
  crash_length = std::min(bytes.size(), sizeof crash_bytes - 1);
  std::memcpy(crash_bytes, bytes.data(), crash_length);
  crash_restore_set = 1;
}

bool IgnoredAtStart(int signal_number) {
  return ignored_known && sigismember(&ignored_at_start, signal_number) == 1;
}

void SetChildRunning(bool running) {
  child_running = running ? 1 : 0;
}

void StopProgram() {
  ::signal(SIGTSTP, SIG_DFL);
  ::raise(SIGTSTP);
  Handle(SIGTSTP, OnSignal, SA_RESTART);
}

}  // namespace cuebatch
