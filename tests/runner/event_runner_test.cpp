#include "runner/event_runner.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/command/command_processor.h"
#include "platform/console/console.h"
#include "platform/text.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

using RunnerTest = Scenario;

// The directory line drops the first two characters of the trimmed path, whatever they are:
// "\TOOLS" has no drive, so it loses its backslash and its T and gives "CD OOLS". The run line
// joins file and switches with one blank, which stays when there are no switches, hence "T "
// before the carriage return.
TEST_F(RunnerTest, LinesAreBuiltFromTheRecord) {
  const struct {
    const char* path;
    const char* file;
    const char* switches;
    const char* dir_line;
    const char* run_line;
  } cases[] = {
      {"c:\\games\\chess", "chess", "/fast", "CD \\GAMES\\CHESS", "CHESS /FAST\rEXIT"},
      {"\\TOOLS", "t", "", "CD OOLS", "T \rEXIT"},
      {"D:\\UTIL", "u", "", "CD \\UTIL", "U \rEXIT"},
      {"C:", "x", "", "CD ", "X \rEXIT"},
      {"", "", "-a", "CD ", " -A\rEXIT"},
      {"   c:\\lead", "  prog  ", "  one two  ", "CD \\LEAD", "PROG ONE TWO\rEXIT"},
  };
  for (const auto& c : cases) {
    const std::string bytes = MakeRecord("n", c.path, c.file, c.switches);
    EventRecord record;
    std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
    EXPECT_EQ(DirLine(record), c.dir_line) << c.path;
    EXPECT_EQ(RunLine(record), c.run_line) << c.file;
  }
}

// CUEBATCH_CASE=keep passes the program word and the switches as the file holds them; anything
// else, or nothing, upper-cases them. The directory line is upper-cased either way.
TEST_F(RunnerTest, TheCaseOfTheProgramLineIsKeptOnlyOnRequest) {
  const struct {
    const char* setting;  // nullptr: unset
    const char* run_line;
  } cases[] = {
      {nullptr, "DF -H MIXED\rEXIT"}, {"", "DF -H MIXED\rEXIT"},     {"upper", "DF -H MIXED\rEXIT"},
      {"kept", "DF -H MIXED\rEXIT"},  {"keep", "df -h Mixed\rEXIT"}, {"KEEP", "df -h Mixed\rEXIT"},
  };
  const std::string bytes = MakeRecord("n", "c:\\Tmp", " df ", " -h Mixed ");
  EventRecord record;
  std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
  for (const auto& c : cases) {
    if (c.setting == nullptr) {
      UnsetEnvironment("CUEBATCH_CASE");
    } else {
      SetEnvironment("CUEBATCH_CASE", c.setting);
    }
    EXPECT_EQ(RunLine(record), c.run_line) << (c.setting == nullptr ? "unset" : c.setting);
    EXPECT_EQ(DirLine(record), "CD \\TMP");
  }
  UnsetEnvironment("CUEBATCH_CASE");
}

TEST_F(RunnerTest, OnlyActiveEventsRunInRecordOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  WriteStore(MakeRecord("a", "c:\\one", "first", "", 1) +
             MakeRecord("b", "c:\\two", "second", "", 0) +
             MakeRecord("c", "c:\\three", "third", "", 2) +
             MakeRecord("d", "c:\\four", "fourth", "", -0.0f) +
             MakeRecord("e", "c:\\five", "fifth", "", nan));
  EXPECT_EQ(RunMain({}), 0);
  const std::vector<std::string> expected = {"CD \\ONE",     "FIRST \rEXIT", "CD \\THREE",
                                             "THIRD \rEXIT", "CD \\FIVE",    "FIFTH \rEXIT"};
  EXPECT_EQ(CommandLog(), expected);
}

TEST_F(RunnerTest, NothingActiveRunsNothingAndLeavesTheScreen) {
  for (const std::string& store : {std::string(), MakeRecord("b", "c:\\two", "second", "", 0)}) {
    WriteStore(store);
    Console().Reset();
    PrintText("before");
    EXPECT_EQ(RunMain({"   "}), 0);
    EXPECT_TRUE(CommandLog().empty());
    EXPECT_TRUE(TextAt(1, 1, "before"));
  }
}

}  // namespace
}  // namespace cuebatch::testing

namespace cuebatch::testing {
namespace {

// Shell scripts as the events' programs: POSIX.
#ifndef _WIN32
TEST_F(RunnerTest, EachActiveEventGetsAClearedScreenAndKeepsItsDirectory) {
  const std::string root = dir_.string();
  std::filesystem::create_directories(dir_ / "games" / "chess");
  WriteProgram(dir_ / "games" / "chess" / "chess", "#!/bin/sh\n");
  WriteProgram(dir_ / "games" / "solo", "#!/bin/sh\n");
  // The first event fails in both lines; the second is inactive; the third changes to a
  // directory and the fourth goes on from there, relative to it.
  WriteStore(MakeRecord("bad", "c:\\nowhere", "nosuch", "", 1) +
             MakeRecord("off", "c:" + root, "solo", "", 0) +
             MakeRecord("games", "c:" + root + "\\games", "solo", "/a", 1) +
             MakeRecord("chess", "c:chess", "chess", "/fast", 1));
  std::vector<std::string> screens;
  host_.on_spawn = [&screens](const std::vector<std::string>&) {
    screens.push_back(Console().RowText(1));
    return SpawnResult::kRan;
  };
  EXPECT_EQ(RunMain({}), 0);
  EXPECT_EQ(Console().ClearCount(), 3u);
  const std::vector<std::vector<std::string>> spawned = {
      {(dir_ / "games" / "solo").string(), "/A"},
      {(dir_ / "games" / "chess" / "chess").string(), "/FAST"}};
  EXPECT_EQ(host_.spawned, spawned);
  // What the first event printed was cleared away before the third ran.
  EXPECT_EQ(screens, std::vector<std::string>(2, std::string(80, ' ')));
  EXPECT_EQ(std::filesystem::current_path(), dir_ / "games" / "chess");
}
#endif

// Shell scripts as the events' programs: POSIX.
#ifndef _WIN32
// A Linux program tells cases apart: with CUEBATCH_CASE=keep it gets the switches as the file
// holds them, in a run and from the Test screen alike, and its directory is still found
// whatever the case of the path.
TEST_F(RunnerTest, ARunAndTheTestScreenPassTheCaseTheFileHolds) {
  std::filesystem::create_directories(dir_ / "Work");
  WriteProgram(dir_ / "Work" / "showargs",
               "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> args.txt\n");
  WriteStore(MakeRecord("args", "c:" + dir_.string() + "\\WORK", "ShowArgs", "-la Mixed"));
  host_.on_spawn = RealSpawn;
  const struct {
    const char* setting;
    std::vector<std::string> arguments;
    const char* run_line;
  } cases[] = {
      {"keep", {"-la", "Mixed"}, "ShowArgs -la Mixed\rEXIT"},
      {"", {"-LA", "MIXED"}, "SHOWARGS -LA MIXED\rEXIT"},
  };
  for (const auto& c : cases) {
    SetEnvironment("CUEBATCH_CASE", c.setting);
    for (const std::vector<std::string>& tail :
         {std::vector<std::string>{}, std::vector<std::string>{"-T"}}) {
      std::filesystem::current_path(dir_);
      std::filesystem::remove(dir_ / "Work" / "args.txt");
      CommandLog().clear();
      FreshMachine();
      RememberStartDirectory();
      // The Test screen: T runs the shown event, a key returns, Q to the menu, Q ends.
      host_.keys = {"t", " ", "q", "q"};
      EXPECT_EQ(RunMain(tail), 0) << c.setting;
      const std::vector<std::string> lines = {"CD " + UpperCase(dir_.string()) + "\\WORK",
                                              c.run_line};
      EXPECT_EQ(CommandLog(), lines) << c.setting;
      std::string expected;
      for (const std::string& a : c.arguments) expected += a + "\n";
      EXPECT_EQ(ReadBytes(dir_ / "Work" / "args.txt"), expected) << c.setting;
    }
  }
  UnsetEnvironment("CUEBATCH_CASE");
}

#endif

TEST_F(RunnerTest, FailuresOfAnEventArePrintedAndTheRunGoesOn) {
  WriteStore(MakeRecord("bad", "c:\\nowhere", "nosuch", "x", 1));
  EXPECT_EQ(RunMain({}), 0);
  EXPECT_TRUE(TextAt(1, 1, "Invalid directory"));
  EXPECT_TRUE(TextAt(2, 1, "Bad command or file name"));
  EXPECT_EQ(CommandLog(), (std::vector<std::string>{"CD \\NOWHERE", "NOSUCH X\rEXIT"}));
}

TEST_F(RunnerTest, ATrailingPartialRecordRunsWhenItsActiveBytesAreSet) {
  const std::string partial = MakeRecord("p", "c:\\x", "prog", "/s", 1).substr(0, 118);
  WriteStore(MakeRecord("a", "c:\\one", "first", "", 0) + partial);
  EXPECT_EQ(RunMain({}), 0);
  // The fields past the end of the file are NUL characters, which trimming leaves alone.
  const std::string switches = "/S" + std::string(6, ' ') + std::string(52, '\0');
  EXPECT_EQ(CommandLog(), (std::vector<std::string>{"CD \\X", "PROG " + switches + "\rEXIT"}));
}

}  // namespace
}  // namespace cuebatch::testing
