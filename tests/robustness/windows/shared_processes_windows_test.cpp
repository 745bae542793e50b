// Several processes on one DATA on Windows, for real: setup sessions of cuebatch.exe fed keys
// through pipes, runs of the active events, deletions and adds by the store driver through
// cmd.exe; and, under wine, the Linux build's processes beside them, locking the same file.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "robustness/windows/shared_data_fixture.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SharedProcessesWindowsTest : public SharedDataTest {
 protected:
  static std::string AddKeys(const std::string& name) {
    return "a"
           "n" +
           name +
           "\r"
           "pC:.\r"
           "ftrue\r";
  }
};

TEST_F(SharedProcessesWindowsTest, TwoSessionsThatAddAtTheSameMomentKeepBothEvents) {
  WriteBytes(StorePath(), Named("first"));
  PipedChild a({CUEBATCH_BINARY, "-C"}, dir_);
  PipedChild b({CUEBATCH_BINARY, "-C"}, dir_);
  a.Type(AddKeys("from A"));
  b.Type(AddKeys("from B"));
  ASSERT_TRUE(a.WaitFor("true") && b.WaitFor("true")) << a.output() << b.output();
  {
    // Both forms are complete and both Q keys come while the store is held by a third process.
    HeldLock writer(Lock(), 0, true);
    ASSERT_TRUE(writer.locked());
    a.Type("q");
    b.Type("q");
    const char* waiting = "Waiting for another Cuebatch to finish writing the event file...";
    EXPECT_TRUE(a.WaitFor(waiting)) << a.output();
    EXPECT_TRUE(b.WaitFor(waiting)) << b.output();
  }
  a.Type("q");
  b.Type("q");
  EXPECT_EQ(a.Finish(), 0) << a.output();
  EXPECT_EQ(b.Finish(), 0) << b.output();
  const std::vector<std::string> names = NamesIn(Store());
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "first");
  EXPECT_EQ(std::multiset<std::string>(names.begin() + 1, names.end()),
            (std::multiset<std::string>{"from A", "from B"}));
}

}  // namespace
}  // namespace cuebatch::testing
