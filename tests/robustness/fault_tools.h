// Tools of the robustness tests: this test binary as the store driver, runs under strace with a
// system call failing or killed, a small tmpfs in a private mount namespace, and stores of
// distinct events.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/process.h"

namespace cuebatch::testing {

// argv for the store driver (this test binary, with CUEBATCH_STORE_DRIVER set; on Windows the
// driver's program of its own): it acts on the store in the working directory, then ends the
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

// A store of n distinct, active events whose programs do nothing ("true" in the current
// directory).
std::string DistinctEvents(int n);

// An active event of that name that runs file (with switches) in the current directory.
std::string Named(const std::string& name, std::string_view file = "true",
                  std::string_view switches = "");
// The names of the events in a store, in order.
std::vector<std::string> NamesIn(const std::string& bytes);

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
