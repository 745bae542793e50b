#include "platform/posix/posix_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/posix/child_start.h"
#include "platform/posix/printer_device.h"
#include "platform/posix/terminal_caps.h"
#include "platform/posix/terminal_modes.h"
#include "platform/posix/terminal_signals.h"
#include "platform/posix/terminal_view.h"
#include "platform/printer.h"
#include "platform/program.h"
#include "platform/real_host.h"
#include "platform/record_file.h"
#include "platform/text.h"

extern char** environ;

namespace cuebatch {
namespace {

// How long one poll for a key waits: short enough that a screen's poll loop (the entry form's
// clock) keeps running, long enough that a waiting screen costs next to no processor time.
constexpr int kPollWaitMs = 8;

// The bytes of standard input, read as they come; poll tells when there are some.
class InputSource final : public ByteSource {
 public:
  explicit InputSource(int fd) : fd_(fd) {}

  std::optional<std::uint8_t> Next(int wait_ms) override {
    if (buffer_.empty() && !ended_) Fill(wait_ms);
    if (buffer_.empty()) return std::nullopt;
    const std::uint8_t byte = buffer_.front();
    buffer_.pop_front();
    return byte;
  }
  bool Buffered() const { return !buffer_.empty(); }
  // The input has ended and every byte of it has been taken.
  bool Exhausted() const { return ended_ && buffer_.empty(); }
  void Clear() { buffer_.clear(); }

 private:
  void Fill(int wait_ms) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, wait_ms);
    if (ready < 0 || (ready == 0)) return;  // a signal or no byte in time
    if ((p.revents & POLLNVAL) != 0) {
      ended_ = true;
      return;
    }
    std::uint8_t chunk[256];
    const ssize_t got = ::read(fd_, chunk, sizeof chunk);
    if (got > 0) {
      buffer_.insert(buffer_.end(), chunk, chunk + got);
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      ended_ = true;  // end of file, or a terminal that has gone away
    }
  }

  int fd_;
  std::deque<std::uint8_t> buffer_;
  bool ended_ = false;
};

// The terminal to draw on, when standard output is one: /dev/tty when that is the same device
// (opened close-on-exec, so that no child inherits it), otherwise a close-on-exec copy of
// standard output. -1 when standard output is no terminal.
int OpenScreen() {
  if (::isatty(STDOUT_FILENO) == 0) return -1;
  struct stat out_stat {};
  struct stat tty_stat {};
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty >= 0 && ::fstat(STDOUT_FILENO, &out_stat) == 0 && ::fstat(tty, &tty_stat) == 0 &&
      out_stat.st_rdev == tty_stat.st_rdev) {
    return tty;
  }
  if (tty >= 0) ::close(tty);
  return ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
}

class PosixHost final : public Host {
 public:
  PosixHost() : input_(STDIN_FILENO) {
    interactive_ = ::isatty(STDIN_FILENO) != 0 && ::isatty(STDOUT_FILENO) != 0;
    InstallSignalHandlers();
    const int screen = OpenScreen();
    const char* term = std::getenv("TERM");
    std::optional<TerminalCaps> caps;
    if (screen >= 0 && term != nullptr && *term != '\0') caps = LoadTerminalCaps(term);
    if (caps && caps->CanDrawScreen()) {
      screen_fd_ = screen;
      view_.emplace(*caps);
      // What the shell left on the terminal stays until the program draws.
      view_->Forget(Console());
      UpdateSize();
    } else if (screen >= 0) {
      ::close(screen);
    }
    input_is_tty_ = ::isatty(STDIN_FILENO) != 0;
    TakeTerminal();
  }

  std::string PollKey() override {
    ActOnSignals();
    Present();
    // While the window is too small the keys wait in the input, so only signals are watched.
    const bool keys_wait = view_ && view_->TooSmall();
    const bool readable = input_.Buffered() || Wait(kPollWaitMs, !keys_wait);
    ActOnSignals();
    if (!readable || (view_ && view_->TooSmall())) return "";
    std::string key = decoder_.Read(input_);
    if (key.empty() && input_.Exhausted()) EndOfInput();
    return key;
  }

  void DropTypeAhead() override {
    if (input_is_tty_) ::tcflush(STDIN_FILENO, TCIFLUSH);
    input_.Clear();
    decoder_.Reset();
  }

  bool Interactive() const override { return interactive_; }

  void Beep() override {
    if (view_) Write(view_->Bell());
  }

  void Pause(int milliseconds) override {
    Present();
    Wait(milliseconds, false);
    ActOnSignals();
  }

  ClockReading Now() override {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    ::localtime_r(&ts.tv_sec, &local);
    return ClockReading{local.tm_year + 1900,
                        local.tm_mon + 1,
                        local.tm_mday,
                        local.tm_hour,
                        local.tm_min,
                        local.tm_sec,
                        static_cast<int>(ts.tv_nsec / 10000000)};
  }

  SpawnResult Spawn(const std::vector<std::string>& argv) override {
    if (argv.empty()) return SpawnResult::kNotFound;
    Present();
    ReleaseTerminal();
    const SpawnResult result = RunChild(argv);
    TakeTerminal();
    // The child wrote on the terminal; what it shows now is not known, and it stays for the
    // user to read until the program clears the screen.
    if (view_) view_->ForgetCells(Console());
    ActOnSignals();
    return result;
  }

  void PrintJob(std::string_view bytes) override { DeliverPrintJob(bytes); }

  [[noreturn]] void End(int exit_code) override {
    Present();
    ReleaseTerminal();
    std::exit(exit_code);
  }

 private:
  SpawnResult RunChild(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    SetChildRunning(true);
    pid_t pid = 0;
    // The child starts with the signals this program handles at their defaults and none
    // blocked, whatever the program does with them meanwhile; only one ignored from the start
    // stays ignored. The program's handlers go back to the default by themselves when the child
    // starts its program; what this program ignores (SIGINT and SIGQUIT while a child runs,
    // SIGPIPE always) has to be put back.
    static const std::vector<int> defaults = [] {
      std::vector<int> signals;
      for (int s : {SIGINT, SIGQUIT, SIGPIPE}) {
        if (!IgnoredAtStart(s)) signals.push_back(s);
      }
      return signals;
    }();
    const int error = StartChild(args.data(), defaults, &pid);
    SpawnResult result = SpawnResult::kRan;
    if (error == ENOENT || error == ENOTDIR) {
      result = SpawnResult::kNotFound;
    } else if (error != 0) {
      result = SpawnResult::kNotStartable;
    } else {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    SetChildRunning(false);
    return result;
  }

  // Brings the screen up to date: the changed cells on a terminal, the printed text otherwise.
  void Present() {
    if (!view_) {
      const std::string text = Console().TakeTranscript();
      std::string utf8;
      for (char c : text) {
        if (c == '\n') {
          utf8 += c;
        } else {
          AppendUtf8(utf8, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
        }
      }
      WriteTo(STDOUT_FILENO, utf8);
      return;
    }
    Console().TakeTranscript();  // not needed on a terminal, and not to grow
    Write(view_->Frame(Console()));
  }

  void Write(std::string_view bytes) {
    if (screen_fd_ >= 0) WriteTo(screen_fd_, bytes);
  }

  static void WriteTo(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
          pollfd p{fd, POLLOUT, 0};
          ::poll(&p, 1, 100);
          continue;
        }
        return;  // the terminal or pipe has gone: nothing more can be shown
      }
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  // Waits up to milliseconds for a key (when watch_input) or a signal; true when the input has
  // something to read (or has ended).
  bool Wait(int milliseconds, bool watch_input) {
    pollfd fds[2] = {{SignalWakeFd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const nfds_t count = watch_input && !input_.Exhausted() ? 2 : 1;
    const int ready = ::poll(fds, count, milliseconds);
    return input_.Exhausted() || (ready > 0 && count == 2 && fds[1].revents != 0);
  }

  void ActOnSignals() {
    const PendingSignals pending = TakeSignals();
    if (pending.end != 0) EndBySignal(pending.end);
    if (pending.suspend) Suspend();
    if (pending.resume && view_) {
      TakeTerminal();
      view_->RepaintAll();
    }
    if (pending.resize) UpdateSize();
  }

  void UpdateSize() {
    int rows = 0;
    int columns = 0;
    if (view_ && TerminalSize(screen_fd_, rows, columns)) view_->Resize(rows, columns);
  }

  // Hands the terminal back to the shell, stops, and takes it again when continued.
  void Suspend() {
    ReleaseTerminal();
    ::signal(SIGTSTP, SIG_DFL);
    ::raise(SIGTSTP);
    SetChildRunning(false);  // the program's own handlers again
    TakeTerminal();
    if (view_) view_->RepaintAll();
  }

  void TakeTerminal() {
    if (input_is_tty_) modes_.Take(STDIN_FILENO);
    if (view_) {
      SetCrashRestore(modes_.Fd(), modes_.Saved(), screen_fd_, view_->ResetSequence());
    } else {
      SetCrashRestore(modes_.Fd(), modes_.Saved(), -1, "");
    }
  }

  void ReleaseTerminal() {
    if (view_) Write(view_->Release());
    modes_.Restore();
  }

  // A terminating signal: the files are closed so that the store stays whole, the screen is
  // brought up to date and the terminal restored; then the signal ends the program as usual.
  [[noreturn]] void EndBySignal(int signal_number) {
    DiscardPrinter();
    CloseAllFiles(/*report_errors=*/false);
    Present();
    ReleaseTerminal();
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
    std::_Exit(128 + signal_number);
  }

  // No key can come any more: the program ends as at its normal end.
  [[noreturn]] void EndOfInput() {
    if (!ending_) {
      ending_ = true;
      EndProgram();
    }
    End(0);
  }

  InputSource input_;
  KeyDecoder decoder_;
  TerminalModes modes_;
  std::optional<TerminalView> view_;
  int screen_fd_ = -1;
  bool interactive_ = false;
  bool input_is_tty_ = false;
  bool ending_ = false;
};

}  // namespace

std::unique_ptr<Host> MakePosixHost() {
  return std::make_unique<PosixHost>();
}

std::unique_ptr<Host> MakeRealHost() {
  return MakePosixHost();
}

}  // namespace cuebatch
