#include "host/posix/posix_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/posix/child_start.h"
#include "host/posix/files/whole_files.h"
#include "host/posix/pipeline.h"
#include "host/posix/printer_device.h"
#include "host/posix/terminal_charset.h"
#include "host/posix/terminal_modes.h"
#include "host/posix/terminal_signals.h"
#include "host/posix/terminfo.h"
#include "host/real_host.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/terminal_view.h"
#include "platform/console/console.h"
#include "platform/text.h"

extern char** environ;

namespace cuebatch {
namespace {

using Clock = std::chrono::steady_clock;

// How long a poll for a key waits where no longer wait is asked for (a wait for a lock, which
// tries again between polls): short, so that the lock is taken soon after it comes free.
constexpr int kPollWaitMs = 8;
// How long the terminal's answers are waited for: where a child left the cursor, and (before
// the terminal is handed over) what is still open of the question for its background. A
// terminal answers within a round trip of its link (300 ms across a continent); the wait ends
// as soon as it has answered, so the whole of it passes only with a terminal that answers
// nothing at all.
constexpr std::chrono::milliseconds kAnswerWait{1000};

// The bytes of standard input, read as they come; poll tells when there are some.
class InputSource final : public BufferedByteSource {
 public:
  explicit InputSource(int fd) : fd_(fd) {}

  // Takes and drops every byte that has come.
  void Discard() {
    while (Next(0)) {
    }
  }

 private:
  void Fill(int wait_ms) override {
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
  PosixHost(ConsoleModel& console, bool opens_screens) : console_(console), input_(STDIN_FILENO) {
    interactive_ = ::isatty(STDIN_FILENO) != 0 && ::isatty(STDOUT_FILENO) != 0;
    InstallSignalHandlers();
    const int screen = OpenScreen();
    const char* term = std::getenv("TERM");
    const std::string term_name = term == nullptr ? "" : term;
    std::optional<TerminalCaps> caps;
    if (screen >= 0 && !term_name.empty()) {
      caps = LoadTerminalCaps(term_name);
      if (!caps) {
        caps = AnsiTerminalCaps();
        // Written now, the line would be lost under the first screen: on the screen's own
        // terminal it comes after the end, below the last screen.
        const std::string notice = "cuebatch: TERM=" + term_name +
                                   " is not in the terminfo database; using built-in ANSI "
                                   "(ECMA-48) sequences\n";
        if (SameTerminal(STDERR_FILENO, screen)) {
          end_notice_ = notice;
        } else {
          WriteTo(STDERR_FILENO, notice);
        }
      }
    }
    if (screen >= 0 && opens_screens && !(caps && caps->CanDrawScreen())) {
      WriteTo(STDERR_FILENO, "cuebatch: the screens need a terminal that places the cursor; " +
                                 (term_name.empty() ? std::string("TERM is not set")
                                                    : "TERM=" + term_name + " cannot") +
                                 "\n");
      std::exit(kNeedsScreenExit);
    }
    const char* colors_variable = std::getenv("COLORFGBG");
    const TerminalColors colors =
        ParseColorsVariable(colors_variable == nullptr ? "" : colors_variable);
    if (caps) AddRxvtCursorColors(*caps, term_name, colors.foreground);
    if (caps && caps->CanDrawScreen()) {
      screen_fd_ = screen;
      cursor_request_ = caps->Get(Capability::kCursorRequest);
      device_request_ = caps->Get(Capability::kDeviceRequest);
      background_request_ = caps->Get(Capability::kBackgroundRequest);
      decoder_.SetTerminalKeys(caps->keys);
      view_.emplace(*caps, MakeGlyphSet(Codeset(), caps->line_drawing));
      // What the shell left on the terminal stays until the program draws.
      view_->Forget(console_);
      // Until the terminal says what its background is, the colours it gives programs tell.
      if (colors.light) view_->SetLightBackground(console_, true);
      UpdateSize();
    } else if (screen >= 0) {
      ::close(screen);
    }
    input_is_tty_ = ::isatty(STDIN_FILENO) != 0;
    TakeTerminal();
  }

  std::string PollKey() override { return AwaitKey(kPollWaitMs); }

  std::string AwaitKey(int max_wait_ms) override {
    TakeKeys();
    ActOnSignals();
    if (EndSeen()) return "";
    Present(/*key_wait=*/true);
    AskForBackground();
    if (ShowsScreen() && view_->TooSmall()) {
      // Keys typed while the window is too small are thrown away, as its message says: typed
      // blind, they would act on a screen nobody sees. Keys from a pipe wait for the screen.
      if (input_is_tty_) {
        if (Wait(max_wait_ms, true)) input_.Discard();
        decoder_.Reset();
        typed_.clear();
        if (input_.Exhausted()) NoteInputEnd();
      } else {
        Wait(max_wait_ms, false);
      }
      ActOnSignals();
      return "";
    }
    // Keys typed while the program waited for the terminal's answer come first.
    if (!typed_.empty()) {
      std::string key = std::move(typed_.front());
      typed_.pop_front();
      return key;
    }
    // A byte the decoder holds back (the key after an Esc that came with it) is a key ready now.
    const bool readable = decoder_.HasHeld() || input_.Buffered() || Wait(max_wait_ms, true);
    ActOnSignals();
    if (!readable || EndSeen()) return "";
    std::string key = decoder_.Read(input_);
    TakeAnswers();
    if (key.empty() && input_.Exhausted() && !decoder_.HasHeld()) NoteInputEnd();
    return key;
  }

  HostEnd PendingEnd() const override { return end_seen_; }

  void DropTypeAhead() override {
    TakeKeys();
    if (input_is_tty_) ::tcflush(STDIN_FILENO, TCIFLUSH);
    input_.Clear();
    decoder_.Reset();
    typed_.clear();
  }

  bool Interactive() const override { return interactive_ && !scripted_; }

  void ShowScreen() override { Present(); }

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
                        static_cast<int>(ts.tv_nsec / 10000000),
                        static_cast<int>(local.tm_gmtoff / 60)};
  }

  std::int64_t MonotonicNanoseconds() override {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  }

  std::int64_t ProcessId() const override { return ::getpid(); }

  std::string SignalName(int signal_number) const override {
    const char* name = ::sigabbrev_np(signal_number);
    return name != nullptr ? std::string("SIG") + name : std::to_string(signal_number);
  }

  void AppendLocaleText(std::string& out, std::string_view cp437) const override {
    // Printable ASCII is itself in every set: it is copied a run at a time.
    const auto printable = [](char c) { return c >= 0x20 && c < 0x7F; };
    for (auto at = cp437.begin(); at != cp437.end();) {
      const auto end = std::find_if_not(at, cp437.end(), printable);
      out.append(at, end);
      if (end == cp437.end()) break;
      out += Lines().glyphs[static_cast<std::uint8_t>(*end)];
      at = end + 1;
    }
  }

  ChildOutcome Spawn(const std::vector<std::string>& argv) override {
    if (argv.empty()) return SpawnResult::kNotFound;
    const std::optional<std::pair<int, int>> handed = HandToChildren();
    const ChildOutcome result = RunChild(argv);
    TakeFromChildren(handed);
    return result;
  }

  // Hands the terminal to child programs: the screen brought up to date, the rows below it in
  // the terminal's own colours, the terminal's normal modes. Where the cursor was handed over.
  std::optional<std::pair<int, int>> HandToChildren() {
    // The terminal's answers still under way would otherwise reach a child as its input.
    AwaitOpenAnswers();
    if (!ShowsScreen()) {
      Present();
      ReleaseTerminal();
      return std::nullopt;
    }
    console_.TakeTranscript();
    Write(view_->HandOver(console_));
    modes_.Restore();
    return view_->TerminalCursor();
  }

  // Takes the terminal back from child programs. What they wrote stays; what it shows now is not
  // known, and it stays for the user to read until the program clears the screen.
  void TakeFromChildren(const std::optional<std::pair<int, int>>& handed) {
    TakeTerminal();
    if (view_) view_->ForgetCells(console_);
    child_wrote_ = FollowChildCursor(handed);
    ActOnSignals();
  }

  bool ChildMayHaveWritten() const override { return child_wrote_; }

  PipelineOutcome RunPipeline(const PipelineRun& run) override {
    const std::optional<std::pair<int, int>> handed = HandToChildren();
    SetChildRunning(true);
    PipelineOutcome outcome = RunPipelineStages(run, {SIGPIPE});
    SetChildRunning(false);
    TakeFromChildren(handed);
    return outcome;
  }

  void StandardOutput(std::string_view text) override {
    Present();
    WriteTo(STDOUT_FILENO, text);
  }

  void StandardError(std::string_view text) override {
    Present();
    WriteTo(STDERR_FILENO, text);
  }

  void ServeScript() override {
    if (scripted_) return;
    Present();
    // No screen is drawn for a script: the terminal is handed back now, its keypad as it was.
    if (view_) {
      ReleaseTerminal();
      view_.reset();
      ::close(screen_fd_);
      screen_fd_ = -1;
      SetCrashRestore(modes_.Fd(), modes_.Saved(), -1, "");
    }
    scripted_ = true;
  }

  FileError ReadStandardInput(std::size_t max_bytes, std::string& bytes) override {
    return ReadDescriptor(STDIN_FILENO, max_bytes, bytes);
  }

  FileError OutputAll(std::string_view bytes) override {
    Present();
    return WriteDescriptor(STDOUT_FILENO, bytes);
  }

  HostFile StandardOutputFile() const override {
    struct stat st {};
    return ::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) ? STDOUT_FILENO : kNoHostFile;
  }

  int OutputColumns() const override {
    winsize size{};
    if (::isatty(STDOUT_FILENO) == 0 || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
  }

  const CharacterSet& TextCharacterSet() override {
    if (!text_set_) text_set_ = MakeCharacterSet(Codeset());
    return *text_set_;
  }

  void PrintJob(std::string_view bytes) override { DeliverPrintJob(bytes); }

  bool ReportsMissingPrograms() const override { return true; }

  [[noreturn]] void End(int exit_code) override {
    AwaitOpenAnswers();
    if (ShowsScreen() && view_->TooSmall()) {
      // Too small for the screen: what the program printed last (the help, say) comes as
      // plain lines below the message, or at the cursor.
      Write(view_->Leave());
      PresentText(console_.TakeTranscript());
      view_->Forget(console_);
    } else {
      Present();
    }
    LeaveTerminal();
    WriteTo(STDERR_FILENO, end_notice_);
    std::exit(exit_code);
  }

  // The screen is brought up to date and the terminal restored; then the signal ends the
  // program as it would have without a handler.
  [[noreturn]] void Reraise(int signal_number) override {
    AwaitOpenAnswers();
    Present();
    LeaveTerminal();
    WriteTo(STDERR_FILENO, end_notice_);
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
    std::_Exit(128 + signal_number);
  }

 private:
  ChildOutcome RunChild(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    SetChildRunning(true);
    pid_t pid = 0;
    // The child starts with the signals this program handles at their defaults and none
    // blocked, whatever the program does with them meanwhile; only one ignored from the start
    // stays ignored. The program's handlers go back to the default by themselves when the child
    // starts its program (they leave Ctrl+C and Ctrl+\ to the child by a flag while it runs);
    // what this program ignores (SIGPIPE) has to be put back.
    static const std::vector<int> defaults = {SIGPIPE};
    const int error = StartChild(args.data(), defaults, &pid);
    ChildOutcome result;
    if (error == ENOENT || error == ENOTDIR) {
      result = SpawnResult::kNotFound;
    } else if (error != 0) {
      result = SpawnResult::kNotStartable;
    } else {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) result.signal_number = WTERMSIG(status);
    }
    SetChildRunning(false);
    return result;
  }

  // The console's cursor goes where the child left the terminal's, so that what the program
  // prints next comes below what the child wrote, as on DOS, where a child moved the one cursor
  // there was. A terminal that does not answer in time leaves the cursor where it was. Whether
  // the child wrote anything: not when the cursor stayed where it was handed over (above the
  // bottom row); when the terminal cannot tell, it may have.
  // A run reads no key, and clears the screen before anything is printed after a child.
  bool FollowChildCursor(const std::optional<std::pair<int, int>>& handed) {
    if (!keys_taken_ || !view_ || !input_is_tty_ || cursor_request_.empty() ||
        device_request_.empty() || view_->TooSmall()) {
      return true;
    }
    Write(cursor_request_ + device_request_);
    const std::uint64_t question = decoder_.Asked(Question::kCursorPosition);
    const Clock::time_point deadline = Clock::now() + kAnswerWait;
    answers_due_ = std::max(answers_due_, deadline);
    std::optional<CursorPosition> position;
    bool closed = false;
    ReadUntil(deadline, [&] {
      for (const Answer& answer : answers_) {
        if (answer.number != question) continue;
        if (answer.position) position = answer.position;
        closed = closed || answer.closed;
      }
      std::erase_if(answers_, [&](const Answer& answer) { return answer.number == question; });
      return position.has_value() || closed;
    });
    if (!position) return true;
    const auto [row, column] = view_->FollowCursor(position->row, position->column);
    console_.Locate(row, column);
    // On the window's bottom row, what a child writes scrolls the terminal under a cursor that
    // stays where it was: there its place tells nothing.
    int rows = 0;
    int columns = 0;
    const bool bottom = TerminalSize(screen_fd_, rows, columns) && handed && handed->first >= rows;
    if (handed && !bottom && handed->first == position->row && handed->second == position->column) {
      view_->ChildWroteNothing(console_);
      return false;
    }
    return true;
  }

  // Asks the terminal for its own background colour, once a screen is drawn and the keys are
  // the program's (so that the answer is not echoed). Nothing waits for the answer; it is taken
  // whenever it comes among the keys.
  void AskForBackground() {
    if (background_asked_ || !keys_taken_ || !input_is_tty_ || !ShowsScreen() ||
        background_request_.empty() || device_request_.empty()) {
      return;
    }
    background_asked_ = true;
    Write(background_request_ + device_request_);
    decoder_.Asked(Question::kBackgroundColor);
    answers_due_ = std::max(answers_due_, Clock::now() + kAnswerWait);
  }

  // Takes the answers the decoder has read: the background's at once; the others wait for
  // whoever asked.
  void TakeAnswers() {
    for (Answer& answer : decoder_.TakeAnswers()) {
      if (answer.question == Question::kBackgroundColor) {
        if (answer.color && view_) view_->SetLightBackground(console_, answer.color->Light());
        continue;
      }
      answers_.push_back(answer);
    }
    // Nobody waits for the answers to an earlier question any more.
    constexpr std::size_t kKept = 16;
    if (answers_.size() > kKept) answers_.erase(answers_.begin());
  }

  // Reads the keyboard until done() holds or the deadline passes: the keys that come meanwhile
  // are kept, in order, for the polls after; the answers are taken as they come. Signals wait
  // until after.
  void ReadUntil(Clock::time_point deadline, const std::function<bool()>& done) {
    while (!done()) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0 || input_.Exhausted()) return;
      if (!decoder_.HasHeld() && !input_.Buffered() && !WaitForInput(static_cast<int>(left))) {
        continue;
      }
      std::string key = decoder_.Read(input_);
      if (!key.empty()) typed_.push_back(std::move(key));
      TakeAnswers();
    }
  }

  // The answers to questions still open, waited for while their time lasts.
  void AwaitOpenAnswers() {
    if (!decoder_.Awaiting() || !input_is_tty_) return;
    ReadUntil(answers_due_, [this] { return !decoder_.Awaiting(); });
  }

  // Whether fd is the terminal screen_fd draws on.
  static bool SameTerminal(int fd, int screen_fd) {
    if (screen_fd < 0 || ::isatty(fd) == 0) return false;
    struct stat a {};
    struct stat b {};
    return ::fstat(fd, &a) == 0 && ::fstat(screen_fd, &b) == 0 && a.st_rdev == b.st_rdev;
  }

  // The view draws the screen once the program has drawn one (cleared the screen). Before that,
  // what it prints (a fatal error at the start) comes as lines at the cursor, below what the
  // shell showed, as on DOS.
  bool ShowsScreen() {
    if (view_ && plain_ && console_.ClearCount() > 0) plain_ = false;
    return view_ && !plain_;
  }

  // Brings the screen up to date: the changed cells on a terminal, or, before the program's
  // first screen, the printed text; without a terminal, the changed rows as lines, at a key wait
  // once a wait; while the program answers a script, the printed text on standard error.
  void Present(bool key_wait = false) {
    if (scripted_) {
      console_.TakeChangedRows();  // not needed for a script, and not to grow
      PresentText(console_.TakeTranscript());
      return;
    }
    if (!view_) {
      PresentRows(key_wait ? console_.TakeRowsAtKeyWait() : console_.TakeChangedRows());
      return;
    }
    console_.TakeChangedRows();  // not needed on a terminal, and not to grow
    if (!ShowsScreen()) {
      PresentText(console_.TakeTranscript());
      view_->Forget(console_);
      return;
    }
    console_.TakeTranscript();  // not needed on a terminal, and not to grow
    const std::string frame = view_->Frame(console_);
    if (frame.empty()) return;
    Write(frame);
    // A fatal signal leaves the terminal as the program's end would.
    std::string leave = view_->Leave();
    if (leave != crash_leave_) {
      crash_leave_ = std::move(leave);
      SetCrashRestore(modes_.Fd(), modes_.Saved(), screen_fd_, crash_leave_);
    }
  }

  // Printed text as lines on the terminal (or on standard error for a script), in the locale's
  // set, with no control sequence.
  void PresentText(const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '\n') {
        out += c;
      } else {
        AppendGlyph(out, c);
      }
    }
    WriteTo(scripted_ ? STDERR_FILENO : screen_fd_, out);
  }

  // Rows of the screen as lines on standard output, in the locale's set, with no control
  // sequence.
  void PresentRows(const std::vector<std::string>& rows) {
    std::string out;
    for (const std::string& row : rows) {
      for (const char c : row) AppendGlyph(out, c);
      out += '\n';
    }
    if (!out.empty()) WriteTo(STDOUT_FILENO, out);
  }

  // A byte of a printed line in the locale's set. Printable ASCII is itself in every set, so
  // that the locale is looked at only when some other byte is printed.
  void AppendGlyph(std::string& out, char c) const {
    if (c >= 0x20 && c < 0x7F) {
      out += c;
    } else {
      out += Lines().glyphs[static_cast<std::uint8_t>(c)];
    }
  }

  // The locale's character set, taken from the environment the first time it is needed.
  const std::string& Codeset() const {
    if (!codeset_) codeset_ = LocaleCodeset();
    return *codeset_;
  }
  // The glyphs of printed lines: the locale's set, without the terminal's line drawing.
  const GlyphSet& Lines() const {
    if (!lines_) lines_ = MakeGlyphSet(Codeset(), "");
    return *lines_;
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

  // Waits up to milliseconds for the keyboard alone; true when it has something to read (or
  // has ended).
  bool WaitForInput(int milliseconds) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    return input_.Exhausted() || ::poll(&p, 1, milliseconds) > 0;
  }

  // Waits up to milliseconds for a key (when watch_input) or a signal; true when the input has
  // something to read (or has ended).
  bool Wait(int milliseconds, bool watch_input) {
    pollfd fds[2] = {{SignalWakeFd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const nfds_t count = watch_input && !input_.Exhausted() ? 2 : 1;
    const int ready = ::poll(fds, count, milliseconds);
    return input_.Exhausted() || (ready > 0 && count == 2 && fds[1].revents != 0);
  }

  bool EndSeen() const { return end_seen_.kind != HostEnd::Kind::kNone; }

  // No key can come any more. A terminal gives no end of input that a key could type (its keys
  // are read byte by byte, Ctrl+D included): when it gives no more bytes it has hung up, and
  // the program ends as the hang-up's SIGHUP ends it, whether that signal has come yet or not,
  // and not by an exit that a SIGHUP and SIGCONT could still cut into (a sanitizer build checks
  // for leaks at its exit, stopping and tracing its own threads meanwhile).
  void NoteInputEnd() {
    if (EndSeen()) return;
    end_seen_ = input_is_tty_ ? HostEnd{HostEnd::Kind::kSignal, SIGHUP}
                              : HostEnd{HostEnd::Kind::kInputEnded, 0};
  }

  // A signal that ends the program is only noted, for the program to act on; nothing else is
  // done meanwhile.
  void ActOnSignals() {
    const PendingSignals pending = TakeSignals();
    if (pending.end != 0 && end_seen_.kind != HostEnd::Kind::kSignal) {
      end_seen_ = HostEnd{HostEnd::Kind::kSignal, pending.end};
    }
    if (EndSeen()) return;
    bool resumed = pending.resume;
    bool resized = pending.resize;
    if (pending.suspend) {
      Suspend();
      // What came while it was stopped: the continuation is its own; an end or a new size is
      // acted on now.
      const PendingSignals meanwhile = TakeSignals();
      if (meanwhile.end != 0) end_seen_ = HostEnd{HostEnd::Kind::kSignal, meanwhile.end};
      resumed = false;
      resized = resized || meanwhile.resize;
    }
    if (resumed && view_) {
      // Stopped and continued by someone else (SIGSTOP): the terminal may show anything now.
      TakeTerminal();
      view_->Continued(console_);
    }
    if (resized) UpdateSize();
  }

  void UpdateSize() {
    int rows = 0;
    int columns = 0;
    if (view_ && TerminalSize(screen_fd_, rows, columns)) view_->Resize(rows, columns);
  }

  // Hands the terminal back to the shell, stops, and takes it again when continued. Where
  // another program's output stands, which cannot be painted again, the shell gets the alternate
  // screen meanwhile, and the screen comes back as it was (on a terminal without one, what the
  // shell wrote stays under that output until the program shows something new); otherwise it is
  // painted again.
  void Suspend() {
    AwaitOpenAnswers();
    const bool aside = ShowsScreen() && view_->ShowsOthersOutput() && view_->CanStepAside();
    if (aside) {
      Write(view_->StepAside());
      modes_.Restore();
    } else {
      LeaveTerminal();
    }
    StopProgram();
    TakeTerminal();
    if (aside) {
      Write(view_->StepBack());
    } else if (view_) {
      view_->Continued(console_);
    }
  }

  // The terminal's modes change only once the program reads keys: a run reads none, so the
  // terminal keeps its normal modes for the whole run and nothing switches around each child.
  void TakeKeys() {
    if (keys_taken_) return;
    keys_taken_ = true;
    // Typed text comes in the locale's set too.
    if (!Lines().utf8) decoder_.SetSingleByteSet(Lines().typed);
    if (input_is_tty_) modes_.Take(STDIN_FILENO);
    SetCrashRestore(modes_.Fd(), modes_.Saved(), view_ ? screen_fd_ : -1, crash_leave_);
  }

  void TakeTerminal() {
    if (input_is_tty_ && keys_taken_) modes_.Take(STDIN_FILENO);
    if (view_) {
      Write(view_->Take());
      crash_leave_ = view_->Leave();
      SetCrashRestore(modes_.Fd(), modes_.Saved(), screen_fd_, crash_leave_);
    } else {
      SetCrashRestore(modes_.Fd(), modes_.Saved(), -1, "");
    }
  }

  // Hands the terminal to a child program, the cursor where the screen has it.
  void ReleaseTerminal() {
    if (view_) Write(view_->Release());
    modes_.Restore();
  }

  // Hands the terminal back to the shell, the cursor below the picture.
  void LeaveTerminal() {
    if (!ShowsScreen()) return ReleaseTerminal();
    Write(view_->Leave());
    modes_.Restore();
    view_->RepaintAll();  // its colours are reset; should the program go on, it draws afresh
  }

  // The screen shown.
  ConsoleModel& console_;
  InputSource input_;
  // The locale's set and the glyphs of printed lines in it, once needed.
  mutable std::optional<std::string> codeset_;
  mutable std::optional<GlyphSet> lines_;
  KeyDecoder decoder_;
  TerminalModes modes_;
  std::optional<TerminalView> view_;
  std::string cursor_request_;
  std::string device_request_;
  std::string background_request_;
  bool background_asked_ = false;
  // Until when the answers to the questions asked are waited for, before the terminal is handed
  // over.
  Clock::time_point answers_due_{};
  // The answers to the cursor questions, for whoever waits for them.
  std::vector<Answer> answers_;
  // Keys typed while the program waited for an answer.
  std::deque<std::string> typed_;
  // Whether the last child program may have written on the screen.
  bool child_wrote_ = true;
  // A notice for standard error, written after the end (when standard error is the screen's
  // terminal, where it would be lost under the first screen).
  std::string end_notice_;
  int screen_fd_ = -1;
  bool interactive_ = false;
  bool input_is_tty_ = false;
  // What the host has seen that ends the program, for the program to act on.
  HostEnd end_seen_;
  // Until the program first draws a screen, its text goes out as plain lines.
  bool plain_ = true;
  // What a fatal signal writes on the terminal: the end of the program's picture.
  std::string crash_leave_;
  bool keys_taken_ = false;
  // Answering a script: printed lines go to standard error, and nobody is at the keyboard.
  bool scripted_ = false;
  std::optional<CharacterSet> text_set_;
};

}  // namespace

std::unique_ptr<Host> MakePosixHost(ConsoleModel& console, bool opens_screens) {
  return std::make_unique<PosixHost>(console, opens_screens);
}

std::unique_ptr<Host> MakeRealHost(ConsoleModel& console, bool opens_screens) {
  return MakePosixHost(console, opens_screens);
}

}  // namespace cuebatch
