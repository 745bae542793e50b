/*
 * Checks what a run of the program makes of the stored events. Most tests write a store built with
 * MakeRecord, call RunMain and compare the command lines recorded in host_, the programs spawned
 * and the screen; the first test skips the store and hands single records to DirLine and RunLine.
 * An active event gives two lines, a CD into its directory and then its program with the switches
 * and an EXIT, and these pairs come in the order of the records.
 */
#include "runner/event_runner.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/console.h"
#include "support/process.h"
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

TEST_F(RunnerTest, OnlyActiveEventsRunInRecordOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Active counts as set when it differs from zero: 2 and NaN run, while -0.0 compares equal to
  // zero and does not.
  WriteStore(MakeRecord("a", "c:\\one", "first", "", 1) +
             MakeRecord("b", "c:\\two", "second", "", 0) +
             MakeRecord("c", "c:\\three", "third", "", 2) +
             MakeRecord("d", "c:\\four", "fourth", "", -0.0f) +
             MakeRecord("e", "c:\\five", "fifth", "", nan));
  EXPECT_EQ(RunMain({}), 0);
  const std::vector<std::string> expected = {"CD \\ONE",     "FIRST \rEXIT", "CD \\THREE",
                                             "THIRD \rEXIT", "CD \\FIVE",    "FIFTH \rEXIT"};
  EXPECT_EQ(host_.command_lines, expected);
}

TEST_F(RunnerTest, NothingActiveRunsNothingAndLeavesTheScreen) {
  // With no active event the run must not clear the screen, so the text printed beforehand has to
  // survive it.
  for (const std::string& store : {std::string(), MakeRecord("b", "c:\\two", "second", "", 0)}) {
    WriteStore(store);
    Console().Reset();
    PrintText("before");
    EXPECT_EQ(RunMain({"   "}), 0);
    EXPECT_TRUE(host_.command_lines.empty());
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
  // Keeps row 1 as it is at the moment of each spawn, which a check after the run could no longer
  // see.
  host_.on_spawn = [&screens](const std::vector<std::string>&) {
    screens.push_back(Console().RowText(1));
    return SpawnResult::kRan;
  };
  EXPECT_EQ(RunMain({}), 0);
  // One clearing for each of the three active events; the inactive one causes none.
  EXPECT_EQ(Console().ClearCount(), 3u);
  // The first event is missing here: its program is not found, so it never gets as far as a spawn.
  const std::vector<std::vector<std::string>> spawned = {
      {(dir_ / "games" / "solo").string(), "/A"},
      {(dir_ / "games" / "chess" / "chess").string(), "/FAST"}};
  EXPECT_EQ(host_.spawned, spawned);
  // What the first event printed was cleared away before the third ran.
  EXPECT_EQ(screens, std::vector<std::string>(2, std::string(80, ' ')));
  // The run stays in the last event's directory and does not return to where it started.
  EXPECT_EQ(std::filesystem::current_path(), dir_ / "games" / "chess");
}
#endif

TEST_F(RunnerTest, FailuresOfAnEventArePrintedAndTheRunGoesOn) {
  WriteStore(MakeRecord("bad", "c:\\nowhere", "nosuch", "x", 1));
  // The failed CD does not stop the run line from being tried, and the exit code is still 0.
  EXPECT_EQ(RunMain({}), 0);
  EXPECT_TRUE(TextAt(1, 1, "Invalid directory"));
  EXPECT_TRUE(TextAt(2, 1, "Bad command or file name"));
  EXPECT_EQ(host_.command_lines, (std::vector<std::string>{"CD \\NOWHERE", "NOSUCH X\rEXIT"}));
}

TEST_F(RunnerTest, ATrailingPartialRecordRunsWhenItsActiveBytesAreSet) {
  // The cut at 118 bytes keeps 8 of the 60 characters of the switches, "/S" and six blanks; the
  // other 52 lie past the end of the file.
  const std::string partial = MakeRecord("p", "c:\\x", "prog", "/s", 1).substr(0, 118);
  WriteStore(MakeRecord("a", "c:\\one", "first", "", 0) + partial);
  EXPECT_EQ(RunMain({}), 0);
  // The fields past the end of the file are NUL characters, which trimming leaves alone.
  const std::string switches = "/S" + std::string(6, ' ') + std::string(52, '\0');
  EXPECT_EQ(host_.command_lines,
            (std::vector<std::string>{"CD \\X", "PROG " + switches + "\rEXIT"}));
}

}  // namespace
}  // namespace cuebatch::testing
