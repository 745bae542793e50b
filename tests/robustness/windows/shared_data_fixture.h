// The fixture of the tests of one DATA shared by real processes on Windows: cuebatch.exe and the
// store driver (this test program) started as other processes, cmd.exe or the tests' own
// command processor for a deletion's DEL and REN; and, under wine, the Linux build's cuebatch
// and store driver beside them on the same files, where the test needs a Linux process.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host_files.h"
#include "robustness/fault_tools.h"
#include "support/held_lock.h"
#include "support/process.h"
#include "support/test_platform.h"

namespace cuebatch::testing {

// Which system a process of a test runs on.
enum class Side { kWindows, kLinux };

inline const char* SideName(Side side) {
  return side == Side::kWindows ? "Windows" : "Linux";
}

// cuebatch or the store driver started on a side, running while the test goes on; killed, with
// what it started, when it is dropped before its end.
class Started {
 public:
  Started(Side side, const std::vector<std::string>& argv, const ChildOptions& options);
  bool WaitFor(std::string_view text) const;
  ChildRun Finish();

 private:
  std::unique_ptr<PipedChild> windows_;
  std::unique_ptr<LinuxChild> linux_;
};

// Waits until done() holds, looking again every few milliseconds; false after a minute.
bool WaitUntil(const std::function<bool()>& done);
// Whether the process of that id (as decimal text) has ended within a minute, or had already.
bool ProcessEnds(const std::string& id);

class SharedDataTest : public Scenario {
 protected:
  void SetUp() override;

  std::filesystem::path Data() const { return dir_ / "DATA"; }
  std::filesystem::path Lock() const { return Data() / "VUDO.LCK"; }
  std::string Store() const { return FileBytes(StorePath()).value_or(""); }
  // DATA emptied, for the next case of a table.
  void FreshData() const;

  // Whether Linux processes can run beside this one (under wine, with a Linux build given); why
  // not, for GTEST_SKIP, when they cannot.
  static bool LinuxBeside(std::string* why_not);
  // The tests' command processor (a copy in the test directory), named by COMSPEC, with
  // CUEBATCH_TEST_PROCESSOR set to mode.
  std::vector<std::pair<std::string, std::string>> Processor(const std::string& mode) const;

  // cuebatch with arguments, or the store driver with a command, run on a side to its end in
  // the test directory, with env set on top of the environment.
  ChildRun Cuebatch(Side side, const std::vector<std::string>& arguments,
                    std::vector<std::pair<std::string, std::string>> env = {},
                    const std::string& input = "") const;
  ChildRun Driver(Side side, const std::string& command,
                  std::vector<std::pair<std::string, std::string>> env = {}) const;
  // The same, started to run beside the test.
  std::unique_ptr<Started> Start(Side side, const std::vector<std::string>& arguments,
                                 std::vector<std::pair<std::string, std::string>> env = {}) const;
  std::unique_ptr<Started> StartDriver(
      Side side, const std::string& command,
      std::vector<std::pair<std::string, std::string>> env = {}) const;
  // A Linux command run in the test directory (under wine).
  ChildRun Linux(const std::vector<std::string>& argv) const;

  // A program of the events, for both sides: tick notes its first argument in dir/log, then
  // takes a moment.
  void WriteTick() const;
  // The log's lines, their line ends made alike ("1\n2\n").
  std::string Log() const;
};

}  // namespace cuebatch::testing
