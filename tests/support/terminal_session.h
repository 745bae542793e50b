// One way for a test to drive a program on a terminal, whatever terminal shows it: start it in
// a window of rows x columns, type bytes, wait for a screen a condition holds for, read the
// screen's cells back, resize the window, end it. Its backends are a pseudo-terminal this
// process reads with a terminal emulator of the tests' own (PtySession) and a tmux server of
// the session's own (TmuxSession), an emulator written apart from the program and the tests.
//
//   PtySession session;  // or TmuxSession
//   session.Start(dir, {"-C"});  // or a Launch, for TERM and the rest
//   ASSERT_TRUE(session.WaitForText("Please Enter Selection :"));
//   session.Type("q");
//   ASSERT_TRUE(session.WaitForExit());
//   EXPECT_TRUE(session.Capture().TextAt(3, 2, "Cuebatch Version", 15));
//
// Every wait is for a condition, with a generous limit; none waits for a fixed time. What a
// session started (the program, and whatever it started) is in a process group of its own and
// is killed with it when the session ends or is dropped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/terminal_screen.h"

namespace cuebatch::testing {

inline constexpr std::chrono::milliseconds kSessionTimeout{10000};

struct Launch {
  std::filesystem::path directory;  // the program's working directory
  std::vector<std::string> args;    // the built program's arguments
  std::vector<std::string> env;     // "NAME=value", set for the program
  int rows = 25;
  int columns = 80;
  std::string term;  // TERM; empty: the backend's own terminal type
};

class TerminalSession {
 public:
  virtual ~TerminalSession() = default;

  // Starts the built program.
  virtual void Start(const Launch& launch) = 0;
  void Start(const std::filesystem::path& directory, const std::vector<std::string>& args,
             const std::vector<std::string>& env = {}, int rows = 25, int columns = 80) {
    Start(Launch{directory, args, env, rows, columns, ""});
  }
  // Bytes typed as they stand.
  virtual void Type(std::string_view bytes) = 0;
  // The window's new size, as a user who drags its corner gives it.
  virtual void Resize(int rows, int columns) = 0;
  // The screen as it is shown now.
  virtual Screen Capture() = 0;
  // Waits until condition holds for the screen (true) or timeout has passed (false).
  virtual bool WaitFor(const std::function<bool(const Screen&)>& condition,
                       std::chrono::milliseconds timeout = kSessionTimeout) = 0;
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = kSessionTimeout) {
    return WaitFor([text](const Screen& screen) { return screen.Contains(text); }, timeout);
  }
  // Waits for the program to end, with all it wrote shown.
  virtual bool WaitForExit(std::chrono::milliseconds timeout = kSessionTimeout) = 0;
  // The exit status once it has ended; none when a signal ended it (or it has not ended).
  virtual std::optional<int> ExitStatus() = 0;
  // The signal that ended it, 0 for none.
  virtual int ExitSignal() = 0;
  // The program's process id (-1 until it has started).
  virtual pid_t Pid() = 0;
  // Kills the program's process group; the screen can still be read.
  virtual void End() = 0;
};

}  // namespace cuebatch::testing
