// Drives the built program in a pseudo-terminal and reads its screen back, cell by cell with
// colours. Each harness has its own tmux server (a private socket in a scratch directory), one
// window of the size asked for, and a pane that stays when the program has ended, so that what
// the program left on the screen can be checked.
//
//   PtyHarness pty;
//   pty.Start(dir, {"-C"});
//   ASSERT_TRUE(pty.WaitForText("Cuebatch Setup Menu"));
//   pty.SendText("q");
//   ASSERT_TRUE(pty.WaitForExit());
//   EXPECT_TRUE(pty.Capture().TextAt(3, 2, "Cuebatch Version", 15));
//
// Waits poll the screen until their condition holds or the time runs out; nothing sleeps for a
// fixed time.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.h"

namespace cuebatch::e2e {

inline constexpr std::chrono::milliseconds kDefaultTimeout{10000};

// One cell as the terminal shows it. Colours are DOS colours (0-15), -1 for the terminal's own.
struct ScreenCell {
  std::string glyph = " ";  // UTF-8
  int fg = -1;
  int bg = -1;
  bool bold = false;
};

struct Screen {
  std::vector<std::vector<ScreenCell>> cells;  // [row - 1][column - 1]
  int cursor_row = 0;                          // from 1
  int cursor_column = 0;

  int Rows() const { return static_cast<int>(cells.size()); }
  // Row r as UTF-8 text, trailing blanks included.
  std::string Row(int row) const;
  bool Contains(std::string_view text) const;
  // text (UTF-8, one character a cell) stands at row, column; in foreground fg and background
  // bg when those are not -2 (any).
  ::testing::AssertionResult TextAt(int row, int column, std::string_view text, int fg = -2,
                                    int bg = -2) const;
  // Everything, one line a row, for failure messages.
  std::string Dump() const;
};

class PtyHarness {
 public:
  PtyHarness();
  ~PtyHarness();
  PtyHarness(const PtyHarness&) = delete;
  PtyHarness& operator=(const PtyHarness&) = delete;

  // A line of tmux's configuration ("set -g window-style bg=colour231"), for the session that
  // Start makes.
  void Configure(const std::string& line);

  // Starts the built program in dir with these arguments; env entries are "NAME=value" (TERM is
  // tmux-256color unless one of them sets it).
  void Start(const std::filesystem::path& dir, const std::vector<std::string>& args,
             const std::vector<std::string>& env = {}, int rows = 25, int columns = 80);
  // Starts a shell command line in dir instead; $CUEBATCH is the built program.
  void StartShell(const std::filesystem::path& dir, const std::string& command_line,
                  const std::vector<std::string>& env = {}, int rows = 25, int columns = 80);

  // Keys by tmux's names ("Up", "Enter", "BSpace", "IC", "C-c", "F1").
  void SendKeys(const std::vector<std::string>& names);
  // Text typed as it stands.
  void SendText(std::string_view text);
  void Resize(int rows, int columns);

  Screen Capture();
  bool WaitFor(const std::function<bool(const Screen&)>& condition,
               std::chrono::milliseconds timeout = kDefaultTimeout);
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = kDefaultTimeout);
  // Waits for the program (or the shell command) to end, and for the screen to settle.
  bool WaitForExit(std::chrono::milliseconds timeout = kDefaultTimeout);
  // The exit status once it has ended; none when a signal ended it (or it has not ended).
  std::optional<int> ExitStatus();
  // The signal that ended it, 0 for none.
  int ExitSignal();
  // The program's process id after Start (-1 until it has started).
  pid_t Pid();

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

using testing::ShellQuote;

}  // namespace cuebatch::e2e
