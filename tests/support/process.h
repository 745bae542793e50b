// Processes and files for the tests: a file's bytes read and written whole; and, on POSIX, a
// program started for real with its standard input and output on pipes (run to its end, or typed
// into while it runs), a program file written, and root's rights dropped for a while so that a
// file's mode bits bind as they do for everyone else. On Windows, programs started the same way,
// and under wine Linux programs beside them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/types.h>

#include <chrono>

#include "host/host.h"
#else
#include <chrono>
#include <memory>
#endif

namespace cuebatch::testing {

// The file's bytes, or nullopt when it cannot be read.
std::optional<std::string> FileBytes(const std::filesystem::path& path);
// The file's bytes, or "" when it cannot be read.
std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);

// A word of the POSIX shell that stands for text exactly.
std::string ShellQuote(const std::string& text);

#ifndef _WIN32

struct ChildRun {
  int exit_code = -1;  // -1 when killed by a signal
  int signal = 0;      // the signal that ended it, or 0
  std::string output;  // standard output and standard error, interleaved
};

struct ChildOptions {
  std::filesystem::path directory;
  std::string input;                                     // fed to standard input
  std::vector<std::pair<std::string, std::string>> env;  // set on top of this environment
  // uid and gid 65534, no groups; argv[0] is then run from ProgramForEveryone's copy.
  bool as_nobody = false;
  // Standard error stays this process's own; output holds standard output alone.
  bool errors_apart = false;
  // The program, and its process group with it, is killed when it has not ended by then.
  std::chrono::milliseconds limit{110000};
};

// Runs argv (a name without a slash is looked for on PATH) to its end, in a process group of its
// own, which is killed when the program has ended (or has run past options.limit).
ChildRun RunChild(const std::vector<std::string>& argv, const ChildOptions& options);

// A program started with its standard input and output on pipes, typed into while it runs, in a
// process group of its own. It is killed, with every program it started, when it is dropped.
class PipedChild {
 public:
  PipedChild(const std::vector<std::string>& argv, const std::filesystem::path& directory,
             const std::vector<std::pair<std::string, std::string>>& env = {});
  ~PipedChild();
  PipedChild(const PipedChild&) = delete;
  PipedChild& operator=(const PipedChild&) = delete;

  void Type(std::string_view keys) const;
  // The signal to the program alone, not to what it started (which is killed with it when the
  // child is dropped).
  void Signal(int signal_number) const;
  // Reads until text has come (true) or the time is up (false).
  bool WaitFor(std::string_view text,
               std::chrono::milliseconds limit = std::chrono::milliseconds(10000));
  // Closes the input (unless keep_input), reads to the end and returns the exit code: -1 after
  // a signal, or when the program had not ended within limit (it is then killed).
  int Finish(bool keep_input = false,
             std::chrono::milliseconds limit = std::chrono::milliseconds(60000));
  const std::string& output() const { return output_text_; }

 private:
  bool ReadSome(int timeout_ms);

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  bool ended_ = false;
  std::string output_text_;
};

// This process's environment with set put on top of it ("NAME=value" entries; a later one of a
// name replaces an earlier) and the names in unset taken out.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& set,
                                          const std::vector<std::string>& unset = {});
// Whether pid has ended (waited for when block is true), and then how, in run. The process
// group it leads is killed before it is reaped: while it is not reaped, no other group can
// take its number.
bool ReapChild(pid_t pid, bool block, ChildRun& run);
// Kills the process group that pid leads (or, when it leads none, pid) and reaps pid.
void KillChild(pid_t pid);
// What fd has to read within wait_ms, in one read; "" when nothing came or it has ended.
std::string ReadReady(int fd, int wait_ms);

// Starts argv[0] with argv and waits for it, as the real host does, in a process group of its
// own that is killed should it run past a minute.
ChildOutcome RealSpawn(const std::vector<std::string>& argv);
// Runs a pipeline as the real host does, its stages in a process group of their own that is
// killed should they run past a minute.
PipelineOutcome RealPipeline(const PipelineRun& run);

// Writes an executable file.
void WriteProgram(const std::filesystem::path& path, const std::string& text);

// A copy of program that every user can start, in a directory of mode 0755 under /tmp made for
// this test process and removed at its end: the checkout may lie under a private directory that
// the user nobody cannot enter. Empty when no such copy can be made (why_not says why).
std::string ProgramForEveryone(const std::string& program, std::string* why_not = nullptr);

// The path of this test binary.
std::string SelfPath();

// While it lives, the process runs with the rights of an ordinary user when it was root; the
// directory tree given is handed to that user first, so that its mode bits bind as they do for
// an owner. ok() is false when the rights could not be dropped.
class Unprivileged {
 public:
  explicit Unprivileged(const std::filesystem::path& tree);
  ~Unprivileged();
  Unprivileged(const Unprivileged&) = delete;
  Unprivileged& operator=(const Unprivileged&) = delete;

  bool ok() const { return ok_; }

 private:
  bool dropped_ = false;
  bool ok_ = true;
};

#endif  // _WIN32

#ifdef _WIN32

// On Windows, a program started with CreateProcessW, its standard input and output on pipes, in
// a job object of its own that kills every process in it when the job is closed: so whatever
// the program starts in turn (cmd.exe, its children) goes with it, once the program has ended,
// when it is dropped before its end, and when its time is up. Nothing a test starts outlives
// the test, also when the test program itself is killed (its handles close with it).

struct ChildRun {
  int exit_code = -1;      // -1 when it was killed
  int signal = 0;          // the signal that ended a Linux program, or 0
  std::string output;      // standard output and standard error, interleaved
  bool timed_out = false;  // it had not ended within its limit, and was killed
};

struct ChildOptions {
  std::filesystem::path directory;
  std::string input;                                     // fed to standard input
  std::vector<std::pair<std::string, std::string>> env;  // set on top of this environment
  // Standard error stays this process's own; output holds standard output alone.
  bool errors_apart = false;
  // How long it may take; then its job is closed, and everything in it killed.
  std::chrono::milliseconds limit = std::chrono::minutes(5);
};

// Runs argv (UTF-8 texts; argv[0] a path, or a name looked for as CreateProcessW looks) to its
// end.
ChildRun RunChild(const std::vector<std::string>& argv, const ChildOptions& options);

// What a child writes, as it comes.
struct ChildOutput;

// A program started with its standard input and output on pipes, typed into while it runs. It
// is killed, with every program it started, when it is dropped.
class PipedChild {
 public:
  PipedChild(const std::vector<std::string>& argv, const std::filesystem::path& directory,
             const std::vector<std::pair<std::string, std::string>>& env = {});
  ~PipedChild();
  PipedChild(const PipedChild&) = delete;
  PipedChild& operator=(const PipedChild&) = delete;

  bool Started() const { return process_ != nullptr; }
  void Type(std::string_view keys) const;
  // Ends the program alone, as a kill would: what it started lives on until the child is
  // dropped (or, for what the program put in a job of its own, as that job says).
  void Kill() const;
  // Reads until text has come (true) or the time is up (false).
  bool WaitFor(std::string_view text,
               std::chrono::milliseconds limit = std::chrono::milliseconds(10000));
  // Closes the input (unless keep_input), reads to the end and returns the exit code: -1 when
  // it had not ended within limit (it is then killed, with what it started).
  int Finish(bool keep_input = false,
             std::chrono::milliseconds limit = std::chrono::milliseconds(60000));
  // What came so far.
  std::string output() const;

 private:
  void* job_ = nullptr;
  void* process_ = nullptr;
  void* input_ = nullptr;
  std::unique_ptr<ChildOutput> pipes_;
};

// The path of this test program.
std::string SelfPath();

// Whether this program runs under wine, where the Linux system it runs on can run programs of
// its own beside it.
bool UnderWine();
// The Linux path of a path of this program's, under wine ("" elsewhere).
std::string LinuxPath(const std::filesystem::path& path);

class ScratchDirectory;

// A Linux program (argv[0] a Linux path) run beside this one, under wine: in options.directory,
// with options.input on its standard input, in a process group of its own, killed at its limit
// and when it is dropped before its end. options.env is set on top of the Linux environment
// this program was started in; COMSPEC is not in it. Wine gives no handle of such a program, nor
// pipes, so its input, output and exit code go through files.
class LinuxChild {
 public:
  LinuxChild(const std::vector<std::string>& argv, const ChildOptions& options);
  ~LinuxChild();
  LinuxChild(const LinuxChild&) = delete;
  LinuxChild& operator=(const LinuxChild&) = delete;

  // What it wrote so far.
  std::string output() const;
  // Waits until text has come (true) or the time is up, or it ended without it (false).
  bool WaitFor(std::string_view text,
               std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) const;
  // Waits for its end, within limit (then its group is killed).
  ChildRun Finish(std::chrono::milliseconds limit = std::chrono::minutes(5));

 private:
  bool Ended() const;

  std::unique_ptr<ScratchDirectory> files_;
  std::string why_not_;
  bool finished_ = false;
};

// Runs a Linux program beside this one to its end, as LinuxChild does.
ChildRun RunLinuxChild(const std::vector<std::string>& argv, const ChildOptions& options);

#endif  // _WIN32

}  // namespace cuebatch::testing
