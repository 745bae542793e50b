// Several processes on one DATA on Windows, for real: setup sessions of cuebatch.exe fed keys
// through pipes, runs of the active events, deletions and adds by the store driver through
// cmd.exe; and, under wine, the Linux build's processes beside them, locking the same file.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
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

// A deletion whose DEL cannot be started ends the program while it holds the event file's locks:
// it must end as the program ends on a fault, not crash on its way out, and lose nothing.
TEST_F(SharedProcessesWindowsTest, ADeletionWhoseCommandProcessorCannotStartEndsWithoutACrash) {
  const std::string events = Named("e1") + Named("e2") + Named("e3");
  WriteBytes(StorePath(), events);
  WriteBytes(dir_ / "not-a-program.exe", "this is text, not a program\r\n");
  const ChildRun deletion =
      Driver(Side::kWindows, "compact 1", {{"COMSPEC", (dir_ / "not-a-program.exe").string()}});
  EXPECT_NE(deletion.output.find("Illegal function call in module SHELL"), std::string::npos)
      << deletion.output;
  EXPECT_EQ(deletion.output.find("Unhandled exception"), std::string::npos) << deletion.output;
  EXPECT_GT(deletion.exit_code, 0) << deletion.output;
  EXPECT_LT(deletion.exit_code, 256) << deletion.output;
  const std::vector<std::string> names = NamesIn(Store());
  EXPECT_TRUE(names == (std::vector<std::string>{"e1", "e2", "e3"}) ||
              names == (std::vector<std::string>{"e2", "e3"}))
      << ReadBytes(StorePath());
}

// Where the run of the events (or the other writer) and the deletion are, when Linux processes
// share the DATA of Windows ones.
struct RunAndDeletion {
  const char* name;
  Side run;
  Side deletion;
};

void PrintTo(const RunAndDeletion& c, std::ostream* out) {
  *out << c.name;
}

class RunsAndDeletions : public SharedProcessesWindowsTest,
                         public ::testing::WithParamInterface<RunAndDeletion> {
 protected:
  void SetUp() override {
    SharedProcessesWindowsTest::SetUp();
    std::string why_not;
    if ((GetParam().run == Side::kLinux || GetParam().deletion == Side::kLinux) &&
        !LinuxBeside(&why_not)) {
      GTEST_SKIP() << why_not;
    }
    WriteTick();
  }
  // The deleter's command processor, whose DEL removes the store, says so in deleted, and ends
  // only once the test has made go-on: until then the events are in the scratch file alone.
  std::vector<std::pair<std::string, std::string>> LingeringProcessor() const {
    if (GetParam().deletion == Side::kWindows) return Processor("del-waiting");
    WriteBytes(dir_ / "slow-comspec",
               "#!/bin/sh\n"
               "case \"$2\" in\n"
               "  \"DEL \"*) rm -f -- \"${2#DEL }\"; echo $$ > ../deleted\n"
               "    while [ ! -e ../go-on ]; do sleep 0.01; done ;;\n"
               "  \"REN \"*) set -- $2; mv -n -- \"$2\" \"$3\" ;;\n"
               "esac\n");
    const ChildRun made = Linux({"/bin/chmod", "+x", "slow-comspec"});
    EXPECT_EQ(made.exit_code, 0) << made.output;
    return {{"COMSPEC", LinuxPath(dir_ / "slow-comspec")}};
  }
};

TEST_P(RunsAndDeletions, ADeletionWaitsForARunThatRunsEveryEventOnce) {
  std::string events;
  for (int i = 1; i <= 5; ++i) events += Named("e" + std::to_string(i), "tick", std::to_string(i));
  WriteBytes(StorePath(), events);
  // The first program is held until the deletion says it waits, however slowly it starts.
  WriteBytes(dir_ / "hold", "");
  const std::unique_ptr<Started> run = Start(GetParam().run, {});
  // The run is under way once its first program has noted itself.
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "log"); }));
  const std::unique_ptr<Started> deleter = StartDriver(GetParam().deletion, "compact 1");
  EXPECT_TRUE(deleter->WaitFor("Waiting for a run of the events to end..."));
  fs::remove(dir_ / "hold");
  const ChildRun deletion = deleter->Finish();
  const ChildRun ran = run->Finish();
  EXPECT_EQ(ran.exit_code, 0) << ran.output;
  EXPECT_EQ(deletion.exit_code, 0) << deletion.output;
  EXPECT_NE(deletion.output.find("Waiting for a run of the events to end..."), std::string::npos)
      << deletion.output;
  EXPECT_EQ(Log(), "1\n2\n3\n4\n5\n");
  EXPECT_EQ(NamesIn(Store()), (std::vector<std::string>{"e2", "e3", "e4", "e5"}));
}

TEST_P(RunsAndDeletions, ARunStartedBetweenDelAndRenWaitsAndRunsTheNewStore) {
  WriteBytes(StorePath(),
             Named("e1", "tick", "1") + Named("e2", "tick", "2") + Named("e3", "tick", "3"));
  std::vector<std::pair<std::string, std::string>> env = LingeringProcessor();
  const std::unique_ptr<Started> deletion = StartDriver(GetParam().deletion, "compact 1", env);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "deleted"); }));
  EXPECT_FALSE(fs::exists(StorePath()));
  const std::unique_ptr<Started> run = Start(GetParam().run, {});
  EXPECT_TRUE(run->WaitFor("Waiting for another Cuebatch to finish writing the event file..."));
  WriteBytes(dir_ / "go-on", "");
  const ChildRun deleted = deletion->Finish();
  const ChildRun ran = run->Finish();
  EXPECT_EQ(deleted.exit_code, 0) << deleted.output;
  EXPECT_EQ(ran.exit_code, 0) << ran.output;
  EXPECT_EQ(Log(), "2\n3\n");
  EXPECT_EQ(NamesIn(Store()), (std::vector<std::string>{"e2", "e3"}));
}

// An add on Windows and an edit on the run's side, both made while the deletion lingers between
// its DEL and its REN, wait for it and land in the new store.
TEST_P(RunsAndDeletions, AddsAndEditsDuringADeletionLandInTheNewStore) {
  WriteBytes(StorePath(), Named("e1") + Named("e2") + Named("e3"));
  const std::unique_ptr<Started> deletion =
      StartDriver(GetParam().deletion, "compact 1", LingeringProcessor());
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "deleted"); }));
  const std::unique_ptr<Started> add = StartDriver(Side::kWindows, "append");
  const std::unique_ptr<Started> edit = StartDriver(GetParam().run, "rename-first changed");
  const char* waiting = "Waiting for another Cuebatch to finish writing the event file...";
  EXPECT_TRUE(add->WaitFor(waiting));
  EXPECT_TRUE(edit->WaitFor(waiting));
  EXPECT_FALSE(fs::exists(StorePath()));
  WriteBytes(dir_ / "go-on", "");
  const ChildRun deleted = deletion->Finish();
  const ChildRun added = add->Finish();
  const ChildRun edited = edit->Finish();
  EXPECT_EQ(deleted.exit_code, 0) << deleted.output;
  EXPECT_EQ(added.exit_code, 0) << added.output;
  EXPECT_EQ(edited.exit_code, 0) << edited.output;
  // The edit read record 1 of the new store, e2.
  const std::vector<std::string> names = NamesIn(Store());
  EXPECT_EQ(std::multiset<std::string>(names.begin(), names.end()),
            (std::multiset<std::string>{"changed", "e3", "appended"}));
  EXPECT_FALSE(fs::exists(Data() / "VUDO.TXT"));
}

INSTANTIATE_TEST_SUITE_P(
    Sides, RunsAndDeletions,
    ::testing::Values(RunAndDeletion{"WindowsAndWindows", Side::kWindows, Side::kWindows},
                      RunAndDeletion{"LinuxAndWindows", Side::kLinux, Side::kWindows},
                      RunAndDeletion{"WindowsAndLinux", Side::kWindows, Side::kLinux}),
    [](const ::testing::TestParamInfo<RunAndDeletion>& param) {
      return std::string(param.param.name);
    });

// The shapes DATA and its lock file come in, and who shares it: each session's adds and
// deletions either all happen, or are all refused with the line that says why. A Windows
// deletion is refused, and tried again a few times, while another process has the store open
// (another deleter, a run that waits for it); the store then ends with exactly the events its
// deleter says it kept.
struct StressShape {
  const char* name;
  bool linux_beside;  // one run in two, one adder and one deleter are Linux processes
  void (*plant)(const fs::path& data);
  const char* refusal;  // "" when every change is made or said to be refused
};

void PrintTo(const StressShape& shape, std::ostream* out) {
  *out << shape.name;
}

class Stress : public SharedProcessesWindowsTest,
               public ::testing::WithParamInterface<StressShape> {};

// The names a delete-each session says it kept; false when it did not say so of every one.
bool KeptBy(std::string output, const std::string& prefix, int count,
            std::vector<std::string>* kept) {
  std::erase(output, '\r');
  for (int i = 1; i <= count; ++i) {
    const std::string name = prefix + std::to_string(i);
    if (output.find("kept " + name + "\n") != std::string::npos) {
      kept->push_back(name);
    } else if (output.find("deleted " + name + "\n") == std::string::npos) {
      return false;
    }
  }
  return true;
}

TEST_P(Stress, AddsAndDeletionsAgainstLoopingRunsEndWithExactlyTheRightEvents) {
  const StressShape& shape = GetParam();
  std::string why_not;
  if (shape.linux_beside && !LinuxBeside(&why_not)) GTEST_SKIP() << why_not;
  // The events there at the start are not active, so that each run starts no more programs
  // than there are events added.
  std::string events;
  const auto inactive = [](const std::string& name) {
    return MakeRecord(name, "C:.", "true", "", 0);
  };
  for (int i = 1; i <= 10; ++i) events += inactive("keep" + std::to_string(i));
  for (int i = 1; i <= 8; ++i) events += inactive("doomed" + std::to_string(i));
  for (int i = 1; i <= 8; ++i) events += inactive("gone" + std::to_string(i));
  WriteBytes(StorePath(), events);
  shape.plant(Data());
  std::atomic<bool> stop = false;
  std::atomic<int> runs = 0;
  std::atomic<int> failed_runs = 0;
  std::string failed_output;
  std::thread runner([&] {
    while (!stop) {
      const Side side = shape.linux_beside && runs % 2 == 1 ? Side::kLinux : Side::kWindows;
      const ChildRun run = Cuebatch(side, {});
      if (run.exit_code != 0) {
        ++failed_runs;
        failed_output = run.output;
      }
      ++runs;
    }
  });
  // Two sessions adding and two deleting, all at once; with Linux beside, one of each is there.
  struct Session {
    Side side;
    std::string command;
  };
  const Side other = shape.linux_beside ? Side::kLinux : Side::kWindows;
  const Session sessions[] = {
      {Side::kWindows, "append-many one 12"},
      {other, "append-many two 12"},
      {Side::kWindows, "delete-each doomed 8"},
      {other, other == Side::kLinux ? "delete-many gone 8" : "delete-each gone 8"}};
  std::vector<ChildRun> results(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] { results[i] = Driver(sessions[i].side, sessions[i].command); });
  }
  for (std::thread& t : threads) t.join();
  stop = true;
  runner.join();
  EXPECT_EQ(failed_runs, 0) << failed_output;
  EXPECT_GT(runs, 0);
  if (*shape.refusal) {
    for (const ChildRun& r : results) {
      EXPECT_NE(r.output.find(shape.refusal), std::string::npos) << r.output;
    }
    EXPECT_EQ(Store(), events);
    return;
  }
  std::vector<std::string> expected;
  for (int i = 1; i <= 10; ++i) expected.push_back("keep" + std::to_string(i));
  for (int i = 1; i <= 12; ++i) expected.push_back("one" + std::to_string(i));
  for (int i = 1; i <= 12; ++i) expected.push_back("two" + std::to_string(i));
  for (std::size_t i = 0; i < 4; ++i) {
    const Session& session = sessions[i];
    const ChildRun& result = results[i];
    EXPECT_EQ(result.exit_code, 0) << SideName(session.side) << " " << session.command << ":\n"
                                   << result.output;
    if (session.command.starts_with("delete-each ")) {
      const std::string prefix = i == 2 ? "doomed" : "gone";
      const std::size_t before = expected.size();
      EXPECT_TRUE(KeptBy(result.output, prefix, 8, &expected)) << result.output;
      RecordProperty(prefix + " kept", static_cast<int>(expected.size() - before));
    }
  }
  const std::vector<std::string> names = NamesIn(Store());
  EXPECT_EQ(std::multiset<std::string>(names.begin(), names.end()),
            std::multiset<std::string>(expected.begin(), expected.end()));
  EXPECT_EQ(Store().size(), expected.size() * 234);
  EXPECT_FALSE(fs::exists(Data() / "VUDO.TXT"));
  EXPECT_FALSE(fs::exists(Data() / "VUDO.NEW"));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Stress,
    ::testing::Values(StressShape{"WindowsAlone", false, [](const fs::path&) {}, ""},
                      StressShape{"LinuxBeside", true, [](const fs::path&) {}, ""},
                      StressShape{
                          "LockFileADirectory", true,
                          [](const fs::path& data) { fs::create_directory(data / "VUDO.LCK"); },
                          "The event file cannot be locked: DATA\\VUDO.LCK is not a regular file: "
                          "nothing was written"}),
    [](const ::testing::TestParamInfo<StressShape>& param) {
      return std::string(param.param.name);
    });

}  // namespace
}  // namespace cuebatch::testing
