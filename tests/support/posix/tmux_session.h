// The tmux backend of a terminal session: each session has its own tmux server (a private
// socket in a scratch directory), one window of the size asked for, and a pane that stays when
// the program has ended, so that what the program left on the screen can be checked. tmux is
// the emulator here, written apart from the program and the tests; TERM is tmux-256color
// unless the launch says otherwise. Beyond the session's interface it types keys by tmux's
// names, runs a shell command line in the window, and names the pane's terminal device.
//
// Waits poll the screen until their condition holds or the time runs out; nothing sleeps for a
// fixed time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.h"
#include "support/terminal_session.h"

namespace cuebatch::testing {

class TmuxSession : public TerminalSession {
 public:
  TmuxSession();
  ~TmuxSession() override;
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // A line of tmux's configuration ("set -g window-style bg=colour231"), for the session that
  // Start makes.
  void Configure(const std::string& line);

  using TerminalSession::Start;
  void Start(const Launch& launch) override;
  // Starts a shell command line in dir instead; $CUEBATCH is the built program.
  void StartShell(const std::filesystem::path& dir, const std::string& command_line,
                  const std::vector<std::string>& env = {}, int rows = 25, int columns = 80);

  // Keys by tmux's names ("Up", "Enter", "BSpace", "IC", "C-c", "F1").
  void SendKeys(const std::vector<std::string>& names);
  void Type(std::string_view bytes) override;
  void Resize(int rows, int columns) override;

  Screen Capture() override;
  bool WaitFor(const std::function<bool(const Screen&)>& condition,
               std::chrono::milliseconds timeout = kSessionTimeout) override;
  // Waits for the program (or the shell command) to end, and for the screen to settle.
  bool WaitForExit(std::chrono::milliseconds timeout = kSessionTimeout) override;
  // Told by the shell around the program, which notes its status in a file.
  std::optional<int> ExitStatus() override;
  int ExitSignal() override;
  // Noted by the shell that then makes itself the program.
  pid_t Pid() override;
  // Kills the pane's process group; the pane stays, and the screen can be read.
  void End() override;

  // The pane's terminal device (/dev/pts/N).
  std::string Tty();

  // The scratch directory of this harness (removed with it).
  const std::filesystem::path& ScratchDir() const { return scratch_; }

 private:
  std::string Tmux(const std::vector<std::string>& args, int* status = nullptr);
  std::string Display(const std::string& format);
  void StartCommand(const std::filesystem::path& dir, const std::string& command, int rows,
                    int columns);

  std::filesystem::path scratch_;
  std::filesystem::path socket_;
  bool started_ = false;
  pid_t server_pid_ = -1;  // the tmux server
  pid_t pane_pid_ = -1;    // the pane's first process, which leads its process group
};

}  // namespace cuebatch::testing
