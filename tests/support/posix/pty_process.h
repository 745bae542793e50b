// The real program in a pseudo-terminal (of 80 x 25 cells unless told otherwise): keys are typed
// into it, what it writes is collected (and fed to a terminal screen when one is given), signals
// can be sent to it, and the terminal modes it leaves are read back from the slave side, which
// this process keeps open for that.
//
// Every wait reads until a condition holds or its time is up: a text or a screen the test looks
// for, or the program waiting for its next key with all that it wrote read. None waits for the
// output to have been quiet for a while.
//
// The program leads the terminal's session, or (from_shell) is started by a stand-in for a
// shell that leads it, as a terminal's shell with job control starts it: in a process group of
// its own, made the terminal's foreground group; the stand-in passes a hang-up on to that group
// as a shell does, and ends as the program ended. Either way its groups are killed when it is
// dropped and when a wait for its end runs out.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.h"
#include "support/vt_screen.h"

namespace cuebatch::testing {

inline constexpr std::chrono::milliseconds kPtyTimeout{10000};

class PtyProcess {
 public:
  // env: "NAME=value" entries set for the program, after the defaults (a UTF-8 locale).
  PtyProcess(const std::vector<std::string>& argv, const std::filesystem::path& directory,
             const std::string& term = "xterm-256color", int window_rows = 25,
             int window_columns = 80, const std::vector<std::string>& env = {},
             bool from_shell = false);
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  bool started() const { return pid_ > 0 && program_ > 0; }
  // The program's own process id.
  pid_t pid() const { return program_; }
  // The modes of the terminal before the program started.
  const termios& modes_before() const { return before_; }
  // The modes of the terminal now.
  termios Modes() const;

  // From now on everything the program writes, and what it has written already, goes to screen
  // too (which must outlive this); what the screen answers (where its cursor is, what it is) is
  // typed back, as a terminal does, after delay (a slow link).
  void ShowOn(VtScreen& screen, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  // How many answers have been typed back so far.
  int answers_typed() const { return answers_typed_; }

  void Type(std::string_view keys);
  // Gives the terminal a new size; the kernel tells the foreground group (SIGWINCH), and the
  // screen shown on takes the size too.
  void Resize(int rows, int columns);
  // Reads what the program has written so far, without waiting for more.
  void ReadWaiting();
  // Closes the terminal's master side, as a terminal window that is closed does: the terminal
  // hangs up. Nothing more is read or typed.
  void HangUp();
  // Reads what the program writes until condition holds (true) or timeout has passed (false);
  // condition is asked before the first read and after each.
  bool ReadUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = kPtyTimeout);
  // Reads until text stands in the output from offset from on.
  bool ReadUntilText(std::string_view text, std::size_t from = 0,
                     std::chrono::milliseconds timeout = kPtyTimeout);
  // Reads until the program waits for a key, having read every key typed, with all it wrote
  // read here; or until it has ended.
  bool ReadUntilIdle(std::chrono::milliseconds timeout = kPtyTimeout);
  const std::string& output() const { return output_; }

  // Waits for the program to end, collecting its output; false when it did not in time (it is
  // then killed).
  bool WaitForEnd(std::chrono::milliseconds timeout = kPtyTimeout);
  // Whether the program is still running (it is not waited for).
  bool Running() { return !Reap(false); }
  bool exited() const { return exited_; }
  int exit_code() const { return exit_code_; }
  int signal() const { return signal_; }

 private:
  // Reads what has come within wait_ms; false when nothing came.
  bool ReadSome(int wait_ms);
  bool WaitsForKey() const;
  bool Reap(bool block);

  pid_t pid_ = -1;      // this process's child: the program, or the shell's stand-in
  pid_t program_ = -1;  // the program
  int master_ = -1;
  int slave_ = -1;
  termios before_{};
  std::string output_;
  // Typed back what the screen answered once their time has come.
  void TypeAnswers();

  VtScreen* screen_ = nullptr;
  std::chrono::milliseconds answer_delay_{0};
  struct DueAnswer {
    std::chrono::steady_clock::time_point due;
    std::string bytes;
  };
  std::vector<DueAnswer> answers_;
  int answers_typed_ = 0;
  bool exited_ = false;
  int exit_code_ = -1;
  int signal_ = 0;
};

// A capability string of the terminal type from terminfo ("" when it has none).
std::string Capability(const std::string& term, const char* name);

}  // namespace cuebatch::testing
