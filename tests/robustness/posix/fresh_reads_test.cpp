// What an event's program changes is what the run's later events find: records switched off and
// on by another process (cuebatch itself, as a script would), programs made in the directory the
// next event runs in, more changes at once than the kernel's queue of them holds, and the event
// directory renamed away or removed and made again. The run finds it all where the host reports
// changes, where it reports none (no inotify, or no watch can be added), and on a file system it
// does not count as its own (statfs failing: the store's records are then read under the lock each
// time).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "robustness/fault_tools.h"
#include "support/case_names.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;

struct Mode {
  const char* what;
  // The call strace makes fail in the program (not in its children), or "" for none.
  const char* failing;
};

void PrintTo(const Mode& mode, std::ostream* out) {
  *out << mode.what;
}

std::string DosPath(const fs::path& path) {
  std::string dos = "C:" + path.string();
  for (char& c : dos) c = c == '/' ? '\\' : c;
  return dos;
}

class FreshReadsTest : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    fs::create_directory(dir_ / "DATA");
    fs::create_directory(dir_ / "bin");
    fs::create_directory(Busy());
    const std::string marks = ShellQuote((dir_ / "marks").string());
    const std::string busy = ShellQuote(Busy().string());
    const std::string self = ShellQuote(CUEBATCH_BINARY);
    const std::string start = ShellQuote(dir_.string());
    WriteProgram(dir_ / "bin" / "mark", "#!/bin/sh\necho \"$1\" >> " + marks + "\n");
    // Switches a record off or on through the program itself, under its lock.
    for (const char* what : {"disable", "enable"}) {
      WriteProgram(dir_ / "bin" / what, "#!/bin/sh\ncd " + start + " && exec " + self + " --" +
                                            what + " \"$1\" >/dev/null\n");
    }
    // Makes a program in the directory it runs in, named in a case only a listing finds.
    const std::string marker = "'#!/bin/sh\\necho \"${0##*/}-$1\" >> '" + marks + "'\\n'";
    WriteProgram(dir_ / "bin" / "makeprog",
                 "#!/bin/sh\nprintf " + marker + " > LaTe && chmod +x LaTe\n");
    // More names than the kernel queues changes of, then a program.
    WriteProgram(dir_ / "bin" / "flood",
                 "#!/bin/sh\nn=$(cat /proc/sys/fs/inotify/max_queued_events 2>/dev/null || "
                 "echo 16384)\nseq 0 $n | sed 's/^/f/' | xargs touch\nprintf " +
                     marker + " > LaTe2 && chmod +x LaTe2\n");
    // The directory renamed away and made again, and removed and made again, each time with a
    // program in it.
    WriteProgram(dir_ / "bin" / "swapdir",
                 "#!/bin/sh\ncd / && mv " + busy + " " + busy + ".old && mkdir " + busy +
                     " && cd " + busy + " && printf " + marker + " > Fresh && chmod +x Fresh\n");
    WriteProgram(dir_ / "bin" / "wipe", "#!/bin/sh\ncd / && rm -rf " + busy + " && mkdir " + busy +
                                            " && cd " + busy + " && printf " + marker +
                                            " > AGAIN && chmod +x AGAIN\n");
  }

  fs::path Busy() const { return dir_ / "busy"; }

  ChildRun RunTheEvents(const std::string& store) const {
    WriteBytes(dir_ / "DATA" / "VUDO.DAT", store);
    std::vector<std::string> argv = {CUEBATCH_BINARY};
    const Mode& mode = GetParam();
    if (*mode.failing != '\0') {
      argv.insert(argv.begin(), {"/usr/bin/strace", "-qq", "-o", "/dev/null", "-e",
                                 std::string("trace=") + mode.failing, "-e",
                                 std::string("inject=") + mode.failing + ":error=ENOSYS", "--"});
    }
    ChildOptions options;
    options.directory = dir_;
    options.env = {{"PATH", (dir_ / "bin").string() + ":/usr/bin:/bin"},
                   {"LC_ALL", "C.UTF-8"},
                   NoLeakCheckEnv()};
    return RunChild(argv, options);
  }

  std::string Marks() const { return ReadBytes(dir_ / "marks"); }

  ScratchDirectory scratch_{"cuebatch-fresh"};
  fs::path dir_ = scratch_.path();
};

TEST_P(FreshReadsTest, EveryChangeAnEventMakesIsSeenByTheEventsAfterIt) {
  if (*GetParam().failing != '\0' && !StraceWorks()) GTEST_SKIP() << "strace cannot inject here";
  const std::string busy = DosPath(Busy());
  const auto event = [&busy](std::string_view file, std::string_view switches, float active = 1) {
    return MakeRecord("event", busy, file, switches, active);
  };
  // A run sets up its watches once it has looked at the files enough for them to pay: enough
  // events first that the events below run watched where the host reports changes.
  std::string warm_up;
  constexpr int kWarmUp = 600;
  for (int i = 0; i < kWarmUp; ++i) warm_up += MakeRecord("warm-up", DosPath(dir_), "true", "", 1);
  const std::string store =
      warm_up + event("mark", "a") + event("mark", "b") +
      event("disable", std::to_string(kWarmUp + 5)) + event("mark", "c") +
      event("mark", "switched-off") + event("enable", std::to_string(kWarmUp + 8)) +
      event("mark", "d") + event("mark", "e", 0) + event("makeprog", "") + event("late", "f") +
      event("flood", "") + event("late2", "g") + event("swapdir", "") + event("fresh", "h") +
      event("late", "gone") + event("wipe", "") + event("again", "i") + event("mark", "j");
  const ChildRun run = RunTheEvents(store);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(Marks(), "A\nB\nC\nD\nE\nLaTe-F\nLaTe2-G\nFresh-H\nAGAIN-I\nJ\n") << run.output;
  // The program that went with its directory is not found in the new one.
  EXPECT_NE(run.output.find("Bad command or file name"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::exists(Busy().string() + ".old/LaTe"));
}

// A process that watched anything takes one of the kernel's grace periods to end, longer than a
// short run: a run of a few events sets up no watch, and a long one does, after its first events.
TEST(WatchesThatPay, AShortRunSetsUpNoWatchAndALongOneDoes) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
  ScratchDirectory scratch{"cuebatch-watches"};
  const fs::path dir = scratch.path();
  ASSERT_FALSE(dir.empty());
  fs::create_directory(dir / "DATA");
  struct Case {
    std::string what;
    int events;
    bool watched;
  };
  const Case cases[] = {{"three events", 3, false}, {"four thousand events", 4000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string store;
    for (int i = 0; i < c.events; ++i) store += MakeRecord("event", DosPath(dir), "true", "", 1);
    WriteBytes(dir / "DATA" / "VUDO.DAT", store);
    const fs::path trace = dir / "trace";
    ChildOptions options;
    options.directory = dir;
    options.env = {{"LC_ALL", "C.UTF-8"}, NoLeakCheckEnv()};
    const ChildRun run = RunChild({"/usr/bin/strace", "-qq", "-o", trace.string(), "-e",
                                   "trace=inotify_add_watch", "--", CUEBATCH_BINARY},
                                  options);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const std::string calls = ReadBytes(trace);
    EXPECT_EQ(calls.find("inotify_add_watch(") != std::string::npos, c.watched) << calls;
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, FreshReadsTest,
                         ::testing::Values(Mode{"ChangesReported", ""},
                                           Mode{"NoChangesReported", "inotify_init1"},
                                           Mode{"WatchesRefused", "inotify_add_watch"},
                                           Mode{"NotALocalFileSystem", "statfs"}),
                         NameFromWhat());

}  // namespace
}  // namespace cuebatch::testing
