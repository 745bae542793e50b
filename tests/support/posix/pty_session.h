// The pseudo-terminal backend of a terminal session: the program runs on a pseudo-terminal
// this process holds (PtyProcess), and what it writes is shown on the tests' own terminal
// emulator (VtScreen) of the launch's TERM (xterm-256color unless told), UTF-8, with that
// type's line-drawing pairs. The process and the emulator stay open to the test for what only
// this backend can tell: the terminal's modes, the pen, what the emulator could not read,
// signals, the bytes written.
#pragma once

#include <memory>

#include "support/posix/pty_process.h"
#include "support/terminal_session.h"
#include "support/vt_screen.h"

namespace cuebatch::testing {

class PtySession : public TerminalSession {
 public:
  PtySession() = default;
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  using TerminalSession::Start;
  void Start(const Launch& launch) override;
  void Type(std::string_view bytes) override;
  void Resize(int rows, int columns) override;
  // Reads what the program wrote until the screen it shows meets condition.
  bool WaitFor(const std::function<bool(const Screen&)>& condition,
               std::chrono::milliseconds timeout = kSessionTimeout) override;
  Screen Capture() override;
  pid_t Pid() override;
  // Drops the process, which kills its groups; the emulator keeps the screen.
  void End() override;
  bool WaitForExit(std::chrono::milliseconds timeout = kSessionTimeout) override;
  std::optional<int> ExitStatus() override;
  int ExitSignal() override;

  // Null until Start.
  PtyProcess* process() { return process_.get(); }
  VtScreen* emulator() { return emulator_.get(); }

 private:
  // The emulator first: the process feeds it until the process is gone.
  std::unique_ptr<VtScreen> emulator_;
  std::unique_ptr<PtyProcess> process_;
};

}  // namespace cuebatch::testing
