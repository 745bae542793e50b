#include "host/posix/terminal_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "host/posix/posix_host.h"
#include "host/posix/terminal_charset.h"
#include "host/posix/terminal_signals.h"
#include "host/posix/terminfo.h"
#include "platform/console/console.h"

namespace cuebatch {
namespace {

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

// Whether fd is the terminal screen_fd draws on.
bool SameTerminal(int fd, int screen_fd) {
  if (screen_fd < 0 || ::isatty(fd) == 0) return false;
  struct stat a {};
  struct stat b {};
  return ::fstat(fd, &a) == 0 && ::fstat(screen_fd, &b) == 0 && a.st_rdev == b.st_rdev;
}

// The capabilities of TERM's terminfo entry, or built-in ANSI ones for a TERM that terminfo does
// not know, said in a notice: for the end (end_notice) when standard error is the screen's
// terminal, else on standard error now.
std::optional<TerminalCaps> LoadCaps(int screen, const std::string& term_name,
                                     std::string& end_notice) {
  if (screen < 0 || term_name.empty()) return std::nullopt;
  std::optional<TerminalCaps> caps = LoadTerminalCaps(term_name);
  if (caps) return caps;
  // Written now, the line would be lost under the first screen: on the screen's own terminal it
  // comes after the end, below the last screen.
  const std::string notice = "cuebatch: TERM=" + term_name +
                             " is not in the terminfo database; using built-in ANSI "
                             "(ECMA-48) sequences\n";
  if (SameTerminal(STDERR_FILENO, screen)) {
    end_notice = notice;
  } else {
    WriteFully(STDERR_FILENO, notice);
  }
  return AnsiTerminalCaps();
}

}  // namespace

void WriteFully(int fd, std::string_view bytes) {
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

TerminalOutput::TerminalOutput(ConsoleModel& console, bool opens_screens) : console_(console) {
  const int screen = OpenScreen();
  const char* term = std::getenv("TERM");
  const std::string term_name = term == nullptr ? "" : term;
  std::optional<TerminalCaps> caps = LoadCaps(screen, term_name, end_notice_);
  if (screen >= 0 && opens_screens && !(caps && caps->CanDrawScreen())) {
    WriteFully(STDERR_FILENO, "cuebatch: the screens need a terminal that places the cursor; " +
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
    caps_ = std::move(caps);
    view_.emplace(*caps_, MakeGlyphSet(Codeset(), caps_->line_drawing));
    // What the shell left on the terminal stays until the program draws.
    view_->Forget(console_);
    // Until the terminal says what its background is, the colours it gives programs tell.
    if (colors.light) view_->SetLightBackground(console_, true);
    UpdateSize();
  } else if (screen >= 0) {
    ::close(screen);
  }
}

// The view draws the screen once the program has drawn one (cleared the screen). Before that,
// what it prints (a fatal error at the start) comes as lines at the cursor, below what the shell
// showed, as on DOS.
bool TerminalOutput::ShowsScreen() {
  if (view_ && plain_ && console_.ClearCount() > 0) plain_ = false;
  return view_ && !plain_;
}

void TerminalOutput::Present(bool key_wait) {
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
void TerminalOutput::PresentText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += c;
    } else {
      AppendGlyph(out, c);
    }
  }
  WriteFully(scripted_ ? STDERR_FILENO : screen_fd_, out);
}

// Rows of the screen as lines on standard output, in the locale's set, with no control sequence.
void TerminalOutput::PresentRows(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& row : rows) {
    for (const char c : row) AppendGlyph(out, c);
    out += '\n';
  }
  if (!out.empty()) WriteFully(STDOUT_FILENO, out);
}

// A byte of a printed line in the locale's set. Printable ASCII is itself in every set, so that
// the locale is looked at only when some other byte is printed.
void TerminalOutput::AppendGlyph(std::string& out, char c) const {
  if (c >= 0x20 && c < 0x7F) {
    out += c;
  } else {
    out += Lines().glyphs[static_cast<std::uint8_t>(c)];
  }
}

void TerminalOutput::Write(std::string_view bytes) {
  if (screen_fd_ >= 0) WriteFully(screen_fd_, bytes);
}

void TerminalOutput::Bell() {
  if (view_) Write(view_->Bell());
}

// The locale's character set, taken from the environment the first time it is needed.
const std::string& TerminalOutput::Codeset() const {
  if (!codeset_) codeset_ = LocaleCodeset();
  return *codeset_;
}

// The glyphs of printed lines: the locale's set, without the terminal's line drawing.
const GlyphSet& TerminalOutput::Lines() const {
  if (!lines_) lines_ = MakeGlyphSet(Codeset(), "");
  return *lines_;
}

// The terminal's modes change only once the program reads keys: a run reads none, so the
// terminal keeps its normal modes for the whole run and nothing switches around each child.
void TerminalOutput::TakeKeys(bool keyboard_is_terminal) {
  keyboard_modes_ = keyboard_is_terminal;
  if (keyboard_modes_) modes_.Take(STDIN_FILENO);
  SetCrashRestore(modes_.Fd(), modes_.Saved(), view_ ? screen_fd_ : -1, crash_leave_);
}

void TerminalOutput::Take() {
  if (keyboard_modes_) modes_.Take(STDIN_FILENO);
  if (view_) {
    Write(view_->Take());
    crash_leave_ = view_->Leave();
    SetCrashRestore(modes_.Fd(), modes_.Saved(), screen_fd_, crash_leave_);
  } else {
    SetCrashRestore(modes_.Fd(), modes_.Saved(), -1, "");
  }
}

// Hands the terminal to a child program, the cursor where the screen has it.
void TerminalOutput::Release() {
  if (view_) Write(view_->Release());
  modes_.Restore();
}

// Hands the terminal back to the shell, the cursor below the picture.
void TerminalOutput::Leave() {
  if (!ShowsScreen()) return Release();
  Write(view_->Leave());
  modes_.Restore();
  view_->RepaintAll();  // its colours are reset; should the program go on, it draws afresh
}

// The screen brought up to date, the rows below it in the terminal's own colours, the
// terminal's normal modes.
std::optional<std::pair<int, int>> TerminalOutput::HandToChildren() {
  if (!ShowsScreen()) {
    Present();
    Release();
    return std::nullopt;
  }
  console_.TakeTranscript();
  Write(view_->HandOver(console_));
  modes_.Restore();
  return view_->TerminalCursor();
}

// What the children wrote stays; what the terminal shows now is not known, and it stays for the
// user to read until the program clears the screen.
void TerminalOutput::TakeFromChildren() {
  Take();
  if (view_) view_->ForgetCells(console_);
}

// So that what the program prints next comes below what the child wrote, as on DOS, where a
// child moved the one cursor there was. The child wrote nothing when the cursor stayed where it
// was handed over (above the bottom row).
bool TerminalOutput::FollowChildCursor(const CursorPosition& position,
                                       const std::optional<std::pair<int, int>>& handed) {
  const auto [row, column] = view_->FollowCursor(position.row, position.column);
  console_.Locate(row, column);
  // On the window's bottom row, what a child writes scrolls the terminal under a cursor that
  // stays where it was: there its place tells nothing.
  int rows = 0;
  int columns = 0;
  const bool bottom = TerminalSize(screen_fd_, rows, columns) && handed && handed->first >= rows;
  if (handed && !bottom && handed->first == position.row && handed->second == position.column) {
    view_->ChildWroteNothing(console_);
    return false;
  }
  return true;
}

void TerminalOutput::SetLightBackground(bool light) {
  if (view_) view_->SetLightBackground(console_, light);
}

// Where another program's output stands, which cannot be painted again, the shell gets the
// alternate screen meanwhile, and the screen comes back as it was (on a terminal without one,
// what the shell wrote stays under that output until the program shows something new);
// otherwise it is painted again.
bool TerminalOutput::StepAside() {
  const bool aside = ShowsScreen() && view_->ShowsOthersOutput() && view_->CanStepAside();
  if (aside) {
    Write(view_->StepAside());
    modes_.Restore();
  } else {
    Leave();
  }
  return aside;
}

void TerminalOutput::StepBack(bool aside) {
  Take();
  if (aside) {
    Write(view_->StepBack());
  } else if (view_) {
    view_->Continued(console_);
  }
}

void TerminalOutput::Resume() {
  if (!view_) return;
  Take();
  view_->Continued(console_);
}

void TerminalOutput::UpdateSize() {
  int rows = 0;
  int columns = 0;
  if (view_ && TerminalSize(screen_fd_, rows, columns)) view_->Resize(rows, columns);
}

void TerminalOutput::ServeScript() {
  if (scripted_) return;
  Present();
  // The terminal is handed back now, its keypad as it was.
  if (view_) {
    Release();
    view_.reset();
    ::close(screen_fd_);
    screen_fd_ = -1;
    SetCrashRestore(modes_.Fd(), modes_.Saved(), -1, "");
  }
  scripted_ = true;
}

void TerminalOutput::Finish(bool text_when_small) {
  if (text_when_small && ShowsScreen() && view_->TooSmall()) {
    // Too small for the screen: what the program printed last (the help, say) comes as plain
    // lines below the message, or at the cursor.
    Write(view_->Leave());
    PresentText(console_.TakeTranscript());
    view_->Forget(console_);
  } else {
    Present();
  }
  Leave();
  WriteFully(STDERR_FILENO, end_notice_);
}

}  // namespace cuebatch
