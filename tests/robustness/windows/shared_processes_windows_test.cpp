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

// On Windows a file cannot lose its name while a process has it open: a DEL then leaves it in
// place until the last handle goes, and the REN after it fails. A deletion must then leave the
// store as it was, and not take its scratch file away with the events the doomed store held.
TEST_F(SharedProcessesWindowsTest, ADeletionWhileASessionHasTheStoreOpenLosesNothing) {
  const std::string events = Named("e1") + Named("e2") + Named("e3");
  WriteBytes(StorePath(), events);
  PipedChild session({CUEBATCH_BINARY, "-C"}, dir_);
  ASSERT_TRUE(session.WaitFor("Please Enter Selection :")) << session.output();
  const ChildRun refused = Driver(Side::kWindows, "compact 1");
  EXPECT_NE(refused.output.find("The event was not deleted: DATA\\VUDO.DAT could not be replaced"),
            std::string::npos)
      << refused.output;
  EXPECT_EQ(Store(), events);
  EXPECT_FALSE(fs::exists(Data() / "VUDO.TXT"));
  // The session goes on with the one store: it sees every event, and its add lands there.
  session.Type("v");
  EXPECT_TRUE(session.WaitFor("1  Of #  3")) << session.output();
  session.Type("q" + AddKeys("mine") + "qq");
  EXPECT_EQ(session.Finish(), 0) << session.output();
  EXPECT_EQ(NamesIn(Store()), (std::vector<std::string>{"e1", "e2", "e3", "mine"}));
  // Once nobody else has it open, the deletion is made.
  const ChildRun deleted = Driver(Side::kWindows, "compact 1");
  EXPECT_EQ(deleted.exit_code, 0) << deleted.output;
  EXPECT_EQ(NamesIn(Store()), (std::vector<std::string>{"e2", "e3", "mine"}));
  EXPECT_FALSE(fs::exists(Data() / "VUDO.TXT"));
}

// A Windows lock dies with the process that took it: the swap's DEL and REN must die with it
// too, or an orphaned DEL removes a store that another process wrote since.
TEST_F(SharedProcessesWindowsTest, TheSwapsCommandsDoNotOutliveADeleterThatIsKilled) {
  WriteBytes(StorePath(), Named("e1") + Named("e2") + Named("e3"));
  std::vector<std::pair<std::string, std::string>> env = Processor("waiting-del");
  env.push_back(DriverEnv("compact 1"));
  PipedChild deleter(DriverCommand(), dir_, env);
  ASSERT_TRUE(WaitUntil([&] { return !ReadBytes(dir_ / "del-started").empty(); }))
      << deleter.output();
  deleter.Kill();
  // Another session adds once the lock is free; then the DEL, were it still there, goes on.
  const ChildRun add = Driver(Side::kWindows, "append");
  EXPECT_EQ(add.exit_code, 0) << add.output;
  WriteBytes(dir_ / "go-on", "");
  EXPECT_TRUE(ProcessEnds(ReadBytes(dir_ / "del-started")));
  EXPECT_FALSE(fs::exists(dir_ / "del-done"));
  const ChildRun next = Cuebatch(Side::kWindows, {"-H"});
  EXPECT_EQ(next.exit_code, 0) << next.output;
  EXPECT_EQ(NamesIn(Store()), (std::vector<std::string>{"e1", "e2", "e3", "appended"}));
}

}  // namespace
}  // namespace cuebatch::testing
