#include "e2e/pty_harness.h"

#include <signal.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/terminal/terminal_view.h"
#include "support/process.h"
#include "support/vt_screen.h"

namespace cuebatch::e2e {
namespace {

// The DOS colour of a colour the screen shows: the 16 colours by the program's own table
// (its own inverse), the others of the 256 as 100 + n.
int DosColor(int shown) {
  // Negative values pass through, so -1 still means the terminal's own colour. The offset keeps
  // the rest clear of 0-15: colour 196 becomes 296 and cannot pass for a DOS colour.
  return shown < 0 ? shown : shown < 16 ? AnsiColor(shown) : 100 + shown;
}

// The UTF-8 characters of text, one a cell.
std::vector<std::string> Characters(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: 0xC3 starts two bytes, 0xE2 three. A stray continuation byte
    // counts as one, so the loop moves on whatever the input.
    const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    out.emplace_back(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace

std::string Screen::Row(int row) const {
  std::string out;
  if (row < 1 || row > Rows()) return out;
  for (const ScreenCell& cell : cells[row - 1]) out += cell.glyph;
  return out;
}

bool Screen::Contains(std::string_view text) const {
  for (int r = 1; r <= Rows(); ++r) {
    // Rows are searched one at a time, so text that runs over a row's end is not found.
    if (Row(r).find(text) != std::string::npos) return true;
  }
  return false;
}

::testing::AssertionResult Screen::TextAt(int row, int column, std::string_view text, int fg,
                                          int bg) const {
  const std::vector<std::string> wanted = Characters(text);
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const int c = column + static_cast<int>(i);
    const bool inside =
        row >= 1 && row <= Rows() && c >= 1 && c <= static_cast<int>(cells[row - 1].size());
    // A position off the screen gets an empty glyph and colour -3, which match nothing wanted, so
    // the check fails with a message instead of reading past the vectors. Three characters from
    // column 79 of 80 fail at column 81.
    const ScreenCell cell = inside ? cells[row - 1][c - 1] : ScreenCell{"", -3, -3};
    if (cell.glyph != wanted[i] || (fg != -2 && cell.fg != fg) || (bg != -2 && cell.bg != bg)) {
      return ::testing::AssertionFailure()
             << "row " << row << " column " << c << ": expected '" << wanted[i] << "' fg " << fg
             << " bg " << bg << ", found '" << cell.glyph << "' fg " << cell.fg << " bg " << cell.bg
             << "\n"
             << Dump();
    }
  }
  return ::testing::AssertionSuccess();
}

std::string Screen::Dump() const {
  std::string out;
  for (int r = 1; r <= Rows(); ++r) out += "|" + Row(r) + "|\n";
  out += "cursor " + std::to_string(cursor_row) + "," + std::to_string(cursor_column) + "\n";
  return out;
}

PtyHarness::PtyHarness() {
  char pattern[] = "/tmp/cuebatch-e2e-XXXXXX";
  // mkdtemp writes the name into pattern, which must therefore be a writable array. On failure
  // scratch_ stays empty.
  const char* made = ::mkdtemp(pattern);
  if (made == nullptr) {
    ADD_FAILURE() << "no scratch directory";
    return;
  }
  scratch_ = made;
  socket_ = scratch_ / "tmux.sock";
  std::ofstream config(scratch_ / "tmux.conf");
  // The pane stays, without a line of its own, when the program ends; no status line takes a
  // row of the window.
  config << "set -g remain-on-exit on\n"
            "set -g remain-on-exit-format ''\n"
            "set -g status off\n"
            "set -g default-terminal tmux-256color\n"
            "set -g history-limit 0\n";
}

PtyHarness::~PtyHarness() {
  if (started_) {
    // The pane leads a session and a process group of its own, which holds the program and
    // whatever it started: it goes at once, with no hang-up for the program to act on. Then the
    // server, which left the group of the client that started it.
    if (pane_pid_ > 0) ::kill(-pane_pid_, SIGKILL);
    Tmux({"kill-server"});
    if (server_pid_ > 0) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (::kill(server_pid_, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ::kill(server_pid_, SIGKILL);
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(scratch_, ignored);
}

void PtyHarness::Configure(const std::string& line) {
  std::ofstream(scratch_ / "tmux.conf", std::ios::app) << line << "\n";
}

std::string PtyHarness::Tmux(const std::vector<std::string>& args, int* status) {
  // The -S socket keeps this server apart from one the user already runs, and -f replaces the
  // user's own configuration. LC_ALL and -u make tmux take and give UTF-8.
  std::vector<std::string> argv{"env", "LC_ALL=C.UTF-8", "tmux", "-u",
                                "-S",  socket_.string(), "-f",   (scratch_ / "tmux.conf").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  testing::ChildOptions options;
  options.errors_apart = true;  // what it says is parsed
  const testing::ChildRun run = testing::RunChild(argv, options);
  // A caller that passes no pointer is not told of a failure.
  if (status != nullptr) *status = run.exit_code;
  return run.output;
}

std::string PtyHarness::Display(const std::string& format) {
  std::string text = Tmux({"display-message", "-p", "-t", "t", format});
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

void PtyHarness::StartCommand(const std::filesystem::path& dir, const std::string& command,
                              int rows, int columns) {
  // The shell around the command notes its exit status in a file: tmux itself may be late to
  // learn of a pane's end. It takes Ctrl+C for the command and goes on to note the status.
  const std::string wrapped = "cd " + ShellQuote(dir.string()) + " && trap : INT; " + command +
                              "; echo $? > " + ShellQuote((scratch_ / "status").string());
  int status = 0;
  Tmux({"new-session", "-d", "-s", "t", "-x", std::to_string(columns), "-y", std::to_string(rows),
        wrapped},
       &status);
  started_ = true;
  ASSERT_EQ(status, 0) << "tmux could not start";
  std::istringstream pids(Display("#{pid} #{pane_pid}"));
  pids >> server_pid_ >> pane_pid_;
}

// The inner sh gets the pid file as $0 and the rest as "$@". Its exec becomes env, and env in turn
// becomes the program, so the id that was written stays valid throughout.
void PtyHarness::Start(const std::filesystem::path& dir, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, int rows, int columns) {
  // The program's own process id is noted before it starts in its place.
  std::string command = "sh -c 'echo $$ > \"$0\"; exec \"$@\"' " +
                        ShellQuote((scratch_ / "pid").string()) + " env TERM=tmux-256color";
  // These follow TERM on env's command line, where a later setting of the same name wins.
  for (const std::string& e : env) command += " " + ShellQuote(e);
  command += " " + ShellQuote(CUEBATCH_BINARY);
  for (const std::string& a : args) command += " " + ShellQuote(a);
  StartCommand(dir, command, rows, columns);
}

void PtyHarness::StartShell(const std::filesystem::path& dir, const std::string& command_line,
                            const std::vector<std::string>& env, int rows, int columns) {
  std::string command = "env TERM=tmux-256color CUEBATCH=" + ShellQuote(CUEBATCH_BINARY);
  for (const std::string& e : env) command += " " + ShellQuote(e);
  // Quoted as one argument, the line is expanded by this inner sh, which has CUEBATCH in its
  // environment. No pid file is written on this path, so Pid() gives -1.
  command += " /bin/sh -c " + ShellQuote(command_line);
  StartCommand(dir, command, rows, columns);
}

void PtyHarness::SendKeys(const std::vector<std::string>& names) {
  std::vector<std::string> args{"send-keys", "-t", "t"};
  args.insert(args.end(), names.begin(), names.end());
  Tmux(args);
}

void PtyHarness::SendText(std::string_view text) {
  // With -l tmux does not look up key names: "Enter" is typed as five letters.
  Tmux({"send-keys", "-t", "t", "-l", std::string(text)});
}

void PtyHarness::Resize(int rows, int columns) {
  Tmux({"resize-window", "-t", "t", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

Screen PtyHarness::Capture() {
  // The pane's rows with their attributes, each put in place on a screen of the pane's size.
  std::istringstream lines(Tmux({"capture-pane", "-p", "-e", "-N", "-t", "t"}));
  std::istringstream shape(Display("#{pane_height} #{pane_width} #{cursor_y} #{cursor_x}"));
  int rows = 0;
  int columns = 0;
  Screen screen;
  shape >> rows >> columns >> screen.cursor_row >> screen.cursor_column;
  // tmux counts the cursor from 0, Screen from 1.
  ++screen.cursor_row;
  ++screen.cursor_column;
  // If tmux gave no size, rows is still 0 and the caller gets a screen without cells, on which no
  // text is found.
  if (rows <= 0 || columns <= 0) return screen;
  testing::VtScreen pane(rows, columns, true, "", false);
  std::string line;
  for (int row = 1; row <= rows && std::getline(lines, line); ++row) {
    // The sequence moves to column 1 of the row, so no newline is fed and the last row cannot
    // scroll the screen.
    pane.Feed("\x1b[" + std::to_string(row) + "H" + line);
  }
  screen.cells.assign(rows, std::vector<ScreenCell>(columns));
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const testing::VtScreen::Cell& shown = pane.At(row, column);
      screen.cells[row - 1][column - 1] = {pane.Text(row, column, 1), DosColor(shown.fg),
                                           DosColor(shown.bg), shown.bold};
    }
  }
  return screen;
}

bool PtyHarness::WaitFor(const std::function<bool(const Screen&)>& condition,
                         std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The condition is tested before the clock, so it is tried at least once, and once more after
    // the last sleep.
    if (condition(Capture())) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool PtyHarness::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return WaitFor([text](const Screen& screen) { return screen.Contains(text); }, timeout);
}

bool PtyHarness::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The redirection creates the file empty before echo writes to it; the newline shows that the
  // number is complete.
  while (testing::ReadBytes(scratch_ / "status").find('\n') == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // tmux may not yet have read the last of the program's output; the screen has settled when
  // two captures in a row agree.
  std::string last;
  // After 50 rounds the wait gives up on a screen that keeps changing and still returns true,
  // because the command has ended.
  for (int i = 0; i < 50; ++i) {
    const std::string now =
        Tmux({"capture-pane", "-p", "-e", "-N", "-t", "t"}) + Display("#{cursor_y} #{cursor_x}");
    if (now == last) break;
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::optional<int> PtyHarness::ExitStatus() {
  const std::string text = testing::ReadBytes(scratch_ / "status");
  if (text.empty()) return std::nullopt;
  const int status = std::stoi(text);
  // A shell reports death by signal n as 128 + n: 130 gives no status here and signal 2 from
  // ExitSignal, while 76 gives status 76 and signal 0.
  if (status > 128) return std::nullopt;
  return status;
}

int PtyHarness::ExitSignal() {
  const std::string text = testing::ReadBytes(scratch_ / "status");
  // A command that has not ended also gives 0, so call this after WaitForExit.
  const int status = text.empty() ? 0 : std::stoi(text);
  return status > 128 ? status - 128 : 0;
}

std::string PtyHarness::Tty() {
  return Display("#{pane_tty}");
}

pid_t PtyHarness::Pid() {
  const std::string text = testing::ReadBytes(scratch_ / "pid");
  return text.empty() ? -1 : static_cast<pid_t>(std::stoi(text));
}

}  // namespace cuebatch::e2e
