// The real program in a pseudo-terminal (of 80 x 25 cells unless told otherwise): keys are typed
// into it, what it writes is collected, signals can be sent to it, and the terminal modes it leaves
// are read back from the slave side, which this process keeps open for that.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <string>
#include <vector>

namespace cuebatch::testing {

class PtyProgram {
 public:
  // env: "NAME=value" entries set for the program, after the defaults (a UTF-8 locale).
  PtyProgram(const std::vector<std::string>& argv, const std::filesystem::path& directory,
             const std::string& term = "xterm-256color", int window_rows = 25,
             int window_columns = 80, const std::vector<std::string>& env = {});
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The modes of the terminal before the program started.
  const termios& modes_before() const { return before_; }
  // The modes of the terminal now.
  termios Modes() const;

  void Type(const std::string& keys);
  // Collects output until the program has been silent for quiet_ms, or max_ms have passed.
  // Returns what came in this call; everything is also kept in output().
  std::string Settle(int quiet_ms = 300, int max_ms = 5000);
  const std::string& output() const { return output_; }

  // Waits for the program to end, collecting its output; false when it did not within max_ms
  // (it is then killed).
  bool WaitForEnd(int max_ms);
  // Whether the program is still running (it is not waited for).
  bool Running() { return !Reap(false); }
  bool exited() const { return exited_; }
  int exit_code() const { return exit_code_; }
  int signal() const { return signal_; }

 private:
  bool Reap(bool block);

  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;
  termios before_{};
  std::string output_;
  bool exited_ = false;
  int exit_code_ = -1;
  int signal_ = 0;
};

// A capability string of the terminal type from terminfo ("" when it has none).
std::string Capability(const std::string& term, const char* name);

}  // namespace cuebatch::testing
