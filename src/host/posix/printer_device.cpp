#include "host/printer_device.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host/posix/pipe_signal.h"

extern char** environ;

namespace cuebatch {
namespace {

constexpr auto kRetryStep = std::chrono::milliseconds(10);

using Clock = std::chrono::steady_clock;

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }
  void Adopt(int fd) {
    Reset();
    fd_ = fd;
  }
  // Closes the descriptor; the error close reports, or 0.
  int Reset() {
    if (fd_ < 0) return 0;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  int fd_;
};

PrinterFailure WriteFailure(int error) {
  if (error == ETIMEDOUT) return PrinterFailure::kTimeout;
  if (error == ENOSPC || error == EDQUOT || error == EFBIG) return PrinterFailure::kOutOfPaper;
  return PrinterFailure::kFault;
}

int Remaining(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(left.count());
}

// Writes all of bytes to fd, which may be non-blocking, waiting for it to take them until the
// deadline. Returns 0, an errno value, or ETIMEDOUT.
int WriteAll(int fd, std::string_view bytes, Clock::time_point deadline) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return EIO;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    pollfd ready{fd, POLLOUT, 0};
    const int polled = ::poll(&ready, 1, Remaining(deadline));
    if (polled == 0) return ETIMEDOUT;
    if (polled < 0 && errno != EINTR) return errno;
  }
  return 0;
}

// A file or a device: the job is appended in one write where the device takes it whole.
PrinterFailure AppendToDevice(const std::string& path, std::string_view bytes,
                              Clock::time_point deadline) {
  UniqueFd fd;
  for (;;) {
    fd.Adopt(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                    0666));
    if (fd.get() >= 0) break;
    const int error = errno;
    if (error == EINTR) continue;
    // A named pipe with no reader, or a device that is busy, may answer a moment later.
    const bool not_ready = error == ENXIO || error == EAGAIN || error == EBUSY;
    if (not_ready && Clock::now() < deadline) {
      std::this_thread::sleep_for(kRetryStep);
      continue;
    }
    return not_ready ? PrinterFailure::kTimeout : WriteFailure(error);
  }
  int error = WriteAll(fd.get(), bytes, deadline);
  const int close_error = fd.Reset();  // a network file system may report only now
  if (error == 0) error = close_error;
  return error == 0 ? PrinterFailure::kNone : WriteFailure(error);
}

// Starts argv in its own process group with the read end of a pipe as its standard input and its
// output thrown away (the screen belongs to the program). Returns the pid, or -1.
pid_t StartPrinterProgram(const std::vector<std::string>& argv, bool search_path, int input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(
      &attributes,
      static_cast<short>(POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int result =
      search_path ? ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ)
                  : ::posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return result == 0 ? pid : -1;
}

// Waits for the program until the deadline; true with its status when it ended in time.
bool WaitUntil(pid_t pid, Clock::time_point deadline, int* status) {
  for (;;) {
    const pid_t done = ::waitpid(pid, status, WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno == ECHILD) {
      // Reaped elsewhere (SIGCHLD ignored): its outcome cannot be known, and it has ended.
      *status = 0;
      return true;
    }
    if (done < 0 && errno != EINTR) return false;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kRetryStep);
  }
}

void Reap(pid_t pid) {
  ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// A program that takes the job on its standard input and must end with status 0.
PrinterFailure PipeToProgram(const std::vector<std::string>& argv, bool search_path,
                             std::string_view bytes, Clock::time_point deadline) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return PrinterFailure::kFault;
  UniqueFd read_end(ends[0]);
  UniqueFd write_end(ends[1]);
  const pid_t pid = StartPrinterProgram(argv, search_path, read_end.get());
  read_end.Reset();
  if (pid < 0) return PrinterFailure::kFault;
  int error = 0;
  {
    const PipeSignalBlocked blocked;
    ::fcntl(write_end.get(), F_SETFL, ::fcntl(write_end.get(), F_GETFL) | O_NONBLOCK);
    error = WriteAll(write_end.get(), bytes, deadline);
    write_end.Reset();
  }
  // A program that stopped reading early is judged by its exit status alone.
  if (error == EPIPE) error = 0;
  int status = 0;
  if (error == 0 && !WaitUntil(pid, deadline, &status)) error = ETIMEDOUT;
  if (error != 0) {
    Reap(pid);
    return error == ETIMEDOUT ? PrinterFailure::kTimeout : PrinterFailure::kFault;
  }
  const bool printed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return printed ? PrinterFailure::kNone : PrinterFailure::kFault;
}

}  // namespace

PrinterFailure DeliverPrintJob(std::string_view bytes, std::chrono::milliseconds timeout) {
  if (bytes.empty()) return PrinterFailure::kNone;
  const Clock::time_point deadline = Clock::now() + timeout;
  const char* setting = std::getenv("CUEBATCH_PRINTER");
  if (setting == nullptr || *setting == '\0') {
    return PipeToProgram({"lp"}, /*search_path=*/true, bytes, deadline);
  }
  if (setting[0] == '|') {
    return PipeToProgram({"/bin/sh", "-c", setting + 1}, /*search_path=*/false, bytes, deadline);
  }
  return AppendToDevice(setting, bytes, deadline);
}

}  // namespace cuebatch
