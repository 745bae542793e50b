#include "support/posix/tmux_session.h"

#include <signal.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "support/process.h"
#include "support/vt_screen.h"

namespace cuebatch::testing {

TmuxSession::TmuxSession() {
  char pattern[] = "/tmp/cuebatch-e2e-XXXXXX";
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

TmuxSession::~TmuxSession() {
  if (started_) {
    // The pane leads a session and a process group of its own, which holds the program and
    // whatever it started: it goes at once, with no hang-up for the program to act on. Then the
    // server, which left the group of the client that started it.
    End();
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

void TmuxSession::Configure(const std::string& line) {
  std::ofstream(scratch_ / "tmux.conf", std::ios::app) << line << "\n";
}

std::string TmuxSession::Tmux(const std::vector<std::string>& args, int* status) {
  std::vector<std::string> argv{"env", "LC_ALL=C.UTF-8", "tmux", "-u",
                                "-S",  socket_.string(), "-f",   (scratch_ / "tmux.conf").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildOptions options;
  options.errors_apart = true;  // what it says is parsed
  const ChildRun run = RunChild(argv, options);
  if (status != nullptr) *status = run.exit_code;
  return run.output;
}

std::string TmuxSession::Display(const std::string& format) {
  std::string text = Tmux({"display-message", "-p", "-t", "t", format});
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

void TmuxSession::StartCommand(const std::filesystem::path& dir, const std::string& command,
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

void TmuxSession::Start(const Launch& launch) {
  // The program's own process id is noted before it starts in its place.
  std::string command =
      "sh -c 'echo $$ > \"$0\"; exec \"$@\"' " + ShellQuote((scratch_ / "pid").string()) +
      " env TERM=" + ShellQuote(launch.term.empty() ? "tmux-256color" : launch.term);
  for (const std::string& e : launch.env) command += " " + ShellQuote(e);
  command += " " + ShellQuote(CUEBATCH_BINARY);
  for (const std::string& a : launch.args) command += " " + ShellQuote(a);
  StartCommand(launch.directory, command, launch.rows, launch.columns);
}

void TmuxSession::StartShell(const std::filesystem::path& dir, const std::string& command_line,
                             const std::vector<std::string>& env, int rows, int columns) {
  std::string command = "env TERM=tmux-256color CUEBATCH=" + ShellQuote(CUEBATCH_BINARY);
  for (const std::string& e : env) command += " " + ShellQuote(e);
  command += " /bin/sh -c " + ShellQuote(command_line);
  StartCommand(dir, command, rows, columns);
}

void TmuxSession::SendKeys(const std::vector<std::string>& names) {
  std::vector<std::string> args{"send-keys", "-t", "t"};
  args.insert(args.end(), names.begin(), names.end());
  Tmux(args);
}

void TmuxSession::Type(std::string_view bytes) {
  Tmux({"send-keys", "-t", "t", "-l", std::string(bytes)});
}

void TmuxSession::Resize(int rows, int columns) {
  Tmux({"resize-window", "-t", "t", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

Screen TmuxSession::Capture() {
  // The pane's rows with their attributes, each put in place on a screen of the pane's size.
  std::istringstream lines(Tmux({"capture-pane", "-p", "-e", "-N", "-t", "t"}));
  std::istringstream shape(Display("#{pane_height} #{pane_width} #{cursor_y} #{cursor_x}"));
  int rows = 0;
  int columns = 0;
  Screen screen;
  shape >> rows >> columns >> screen.cursor_row >> screen.cursor_column;
  ++screen.cursor_row;
  ++screen.cursor_column;
  if (rows <= 0 || columns <= 0) return screen;
  VtScreen pane(rows, columns, true, "", false);
  std::string line;
  for (int row = 1; row <= rows && std::getline(lines, line); ++row) {
    pane.Feed("\x1b[" + std::to_string(row) + "H" + line);
  }
  Screen shown = pane.Shown();
  shown.cursor_row = screen.cursor_row;
  shown.cursor_column = screen.cursor_column;
  return shown;
}

bool TmuxSession::WaitFor(const std::function<bool(const Screen&)>& condition,
                          std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition(Capture())) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool TmuxSession::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (ReadBytes(scratch_ / "status").find('\n') == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // tmux may not yet have read the last of the program's output; the screen has settled when
  // two captures in a row agree.
  std::string last;
  for (int i = 0; i < 50; ++i) {
    const std::string now =
        Tmux({"capture-pane", "-p", "-e", "-N", "-t", "t"}) + Display("#{cursor_y} #{cursor_x}");
    if (now == last) break;
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::optional<int> TmuxSession::ExitStatus() {
  const std::string text = ReadBytes(scratch_ / "status");
  if (text.empty()) return std::nullopt;
  const int status = std::stoi(text);
  if (status > 128) return std::nullopt;
  return status;
}

int TmuxSession::ExitSignal() {
  const std::string text = ReadBytes(scratch_ / "status");
  const int status = text.empty() ? 0 : std::stoi(text);
  return status > 128 ? status - 128 : 0;
}

void TmuxSession::End() {
  if (pane_pid_ > 0) ::kill(-pane_pid_, SIGKILL);
}

std::string TmuxSession::Tty() {
  return Display("#{pane_tty}");
}

pid_t TmuxSession::Pid() {
  const std::string text = ReadBytes(scratch_ / "pid");
  return text.empty() ? -1 : static_cast<pid_t>(std::stoi(text));
}

}  // namespace cuebatch::testing
