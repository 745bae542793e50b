// Helpers of the robustness tests: running a program (the real cuebatch, or this test binary as
// the store driver) with its standard input and output on pipes, under strace when asked, as
// another user when asked, and in a private mount namespace with a small tmpfs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cuebatch::testing {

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
};

ChildRun RunChild(const std::vector<std::string>& argv, const ChildOptions& options);

// A copy of program that every user can start, in a directory of mode 0755 under /tmp made for
// this test process and removed at its end: the checkout may lie under a private directory that
// the user nobody cannot enter. Empty when no such copy can be made (why_not says why).
std::string ProgramForEveryone(const std::string& program, std::string* why_not = nullptr);

// The path of this test binary, which acts as the store driver when CUEBATCH_STORE_DRIVER is set.
std::string SelfPath();
// argv for the store driver: it acts on the store in the working directory, then ends the
// program the way cuebatch does. Commands: "count", "append", "compact <d>".
std::vector<std::string> DriverCommand();
std::pair<std::string, std::string> DriverEnv(std::string_view command);

// Whether strace can trace and inject faults here.
bool StraceWorks();
// The sanitizers' leak check cannot run under ptrace; these options switch it off.
std::pair<std::string, std::string> NoLeakCheckEnv();

// A run under strace with one system call failing or killed: the call named syscall (its
// occurrence number among those that touch one of paths, or among all when paths is empty) gets
// action ("error=EIO", "signal=KILL"). strace compares a name as the call spells it, so a path is
// given as the program names it, relative to its working directory. injected tells whether that
// occurrence came at all.
struct FaultRun {
  ChildRun run;
  bool injected = false;
};
FaultRun RunWithFault(const std::vector<std::string>& argv, ChildOptions options,
                      std::string_view syscall, std::string_view action, int occurrence,
                      const std::vector<std::string>& paths = {});

// The file's bytes, or nullopt when it cannot be read.
std::optional<std::string> FileBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);

// A store of n distinct, active events whose programs do nothing ("true" in the current
// directory).
std::string DistinctEvents(int n);

// A tmpfs of the given size mounted on a directory, in a mount namespace private to this test
// process (so no other process sees it, and it goes when the process ends). The reason it cannot
// be made is kept for GTEST_SKIP.
class PrivateTmpfs {
 public:
  PrivateTmpfs(const std::filesystem::path& where, std::string_view options);
  ~PrivateTmpfs();
  PrivateTmpfs(const PrivateTmpfs&) = delete;
  PrivateTmpfs& operator=(const PrivateTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }

 private:
  std::filesystem::path where_;
  bool mounted_ = false;
  std::string why_not_;
};

// Fills the file system that holds dir until a write fails for want of room (blocks or inodes).
void FillFileSystem(const std::filesystem::path& dir);

}  // namespace cuebatch::testing
