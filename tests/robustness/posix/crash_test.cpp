// A deletion killed at every point: the store driver runs one compaction under strace once to
// learn its system calls, then once per call with SIGKILL injected just before that call. After
// each kill the next start of the program must find the store with all N records or with the
// N - 1 the deletion leaves, never fewer, never damaged; and a deletion run afterwards must
// still come out right, whatever the killed one left behind.
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "robustness/fault_tools.h"
#include "store/event_record.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;

struct Shape {
  const char* name;
  int records;
  int deleted;
};

void PrintTo(const Shape& shape, std::ostream* out) {
  *out << shape.name << ": record " << shape.deleted << " of " << shape.records;
}

// One system call of the traced run: its name and its number among the calls of that name.
struct Call {
  std::string name;
  int occurrence;
};

// The calls between the driver's two marks around the compaction.
std::vector<Call> CompactionCalls(const std::string& log) {
  std::vector<Call> calls;
  std::map<std::string, int> seen;
  bool compacting = false;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    // "<pid> name(args...) = result", the pid padded with blanks; resumed halves of a call
    // ("<... name resumed>") and exits ("+++") are not new calls.
    const auto start = line.find_first_not_of(' ', line.find(' '));
    const auto paren = line.find('(');
    if (start == std::string::npos || paren == std::string::npos || paren < start) continue;
    const std::string name = line.substr(start, paren - start);
    if (name.empty() || name.find_first_of("<+- ") != std::string::npos) continue;
    const int occurrence = ++seen[name];
    if (line.find("cuebatch-compaction-ends") != std::string::npos) break;
    if (compacting) calls.push_back({name, occurrence});
    if (line.find("cuebatch-compaction-starts") != std::string::npos) compacting = true;
  }
  return calls;
}

class CrashTest : public Scenario, public ::testing::WithParamInterface<Shape> {
 protected:
  ChildOptions DriverOptions(const std::string& command) const {
    ChildOptions options;
    options.directory = dir_;
    options.env = {DriverEnv(command), NoLeakCheckEnv()};
    return options;
  }

  // The store as the next start of the program finds it.
  std::string StoreAfterNextStart() const {
    ChildOptions options;
    options.directory = dir_;
    const ChildRun next = RunChild({CUEBATCH_BINARY, "-H"}, options);
    EXPECT_EQ(next.exit_code, 0) << next.output;
    return FileBytes(StorePath()).value_or("<unreadable>");
  }
};

TEST_P(CrashTest, KilledBeforeEachSystemCallLosesNoEvent) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject faults here";
  const Shape shape = GetParam();
  const std::string before = DistinctEvents(shape.records);
  const std::string after =
      before.substr(0, static_cast<std::size_t>(shape.deleted - 1) * kEventRecordLength) +
      before.substr(static_cast<std::size_t>(shape.deleted) * kEventRecordLength);
  const std::string command = "compact " + std::to_string(shape.deleted);

  // The untouched run: it must delete, and it shows which calls a compaction makes.
  WriteBytes(StorePath(), before);
  char log_name[] = "/tmp/cuebatch-trace-XXXXXX";
  ::close(::mkstemp(log_name));
  const ChildRun traced = RunChild(
      [&] {
        std::vector<std::string> argv = {"/usr/bin/strace", "-f", "-qq", "-o", log_name, "--"};
        for (const std::string& a : DriverCommand()) argv.push_back(a);
        return argv;
      }(),
      DriverOptions(command));
  const std::string log = FileBytes(log_name).value_or("");
  ::unlink(log_name);
  ASSERT_EQ(traced.exit_code, 0) << traced.output;
  ASSERT_EQ(FileBytes(StorePath()), after);
  const std::vector<Call> calls = CompactionCalls(log);
  ASSERT_GT(calls.size(), 5u) << "no compaction seen in the trace:\n" << log;

  int killed = 0;
  for (const Call& call : calls) {
    SCOPED_TRACE("killed before " + call.name + " number " + std::to_string(call.occurrence));
    fs::remove(dir_ / "DATA" / "VUDO.TXT");
    WriteBytes(StorePath(), before);
    const FaultRun fault = RunWithFault(DriverCommand(), DriverOptions(command), call.name,
                                        "signal=KILL", call.occurrence);
    if (fault.run.signal == SIGKILL) ++killed;
    const std::string found = StoreAfterNextStart();
    EXPECT_TRUE(found == before || found == after)
        << "the next start found " << found.size() / kEventRecordLength << " records ("
        << found.size() << " bytes); " << shape.records << " or " << shape.records - 1
        << " expected";
    // Whatever the killed run left, a deletion now must still come out right.
    if (found == before) {
      const ChildRun again = RunChild(DriverCommand(), DriverOptions(command));
      EXPECT_EQ(again.exit_code, 0) << again.output;
      EXPECT_EQ(FileBytes(StorePath()), after) << "a second deletion after the kill";
    }
  }
  EXPECT_GT(killed, static_cast<int>(calls.size()) / 2) << "the kills did not land";
}

INSTANTIATE_TEST_SUITE_P(Shapes, CrashTest,
                         ::testing::Values(Shape{"First", 4, 1}, Shape{"Middle", 4, 2},
                                           Shape{"Last", 4, 4}, Shape{"Only", 1, 1}),
                         [](const ::testing::TestParamInfo<Shape>& shape) {
                           return std::string(shape.param.name);
                         });

}  // namespace
}  // namespace cuebatch::testing
