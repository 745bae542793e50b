// The dry run shows what a plain run passes, line for line, and runs, makes and writes nothing.
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "host/host_files.h"
#include "platform/command/command_processor.h"
#include "platform/console/console.h"
#include "platform/text.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;

using DryRunTest = Scenario;

struct Event {
  std::string name;
  std::string path;
  std::string file;
  std::string switches;
  float active = 1;
};

struct Store {
  const char* what;
  std::vector<Event> events;
  // Bytes after the records: a trailing partial record.
  std::string tail;
};

std::string BytesOf(const Store& store) {
  std::string bytes;
  for (const Event& e : store.events)
    bytes += MakeRecord(e.name, e.path, e.file, e.switches, e.active);
  return bytes + store.tail;
}

std::vector<Store> Stores() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  return {
      {"empty", {}, ""},
      {"nothing active",
       {{"off", "c:\\x", "prog", "", 0}, {"off too", "c:\\y", "p", "", -0.0f}},
       ""},
      {"odd Active values",
       {{"one", "c:\\one", "first", "/a", 1},
        {"off", "c:\\two", "second", "", 0},
        {"two", "c:\\three", "third", "", 2},
        {"minus zero", "c:\\four", "fourth", "", -0.0f},
        {"nan", "c:\\five", "fifth", "", nan},
        {"negative", "c:\\six", "sixth", "", -1}},
       ""},
      {"blank fields",
       {{"", "", "", "", 1},
        {"no file", "c:\\x", "", "-a", 1},
        {"no switches", "c:\\x", "p", "", 1}},
       ""},
      {"paths without a drive",
       {{"tools", "\\TOOLS", "t", "", 1},
        {"drive only", "C:", "x", "", 1},
        {"other drive", "D:\\UTIL", "u", "", 1},
        {"short", "x", "y", "", 1}},
       ""},
      {"blanks around fields and lower case",
       {{"  lead  ", "   c:\\lead\\in", "  prog  ", "  one two  ", 1}},
       ""},
      {"code page 437 text", {{"Caf\x82", "c:\\caf\x82", "\x82t\x82", "\x9c", 1}}, ""},
      {"a trailing partial record",
       {{"whole", "c:\\w", "w", "", 0}},
       MakeRecord("partial", "c:\\p", "prog", "/s", 1).substr(0, 118)},
  };
}

// The store the dry run and the run read, the command lines the run passed, and what the dry run
// printed.
TEST_F(DryRunTest, ShowsTheLinesARunPassesForEveryStore) {
  for (const Store& store : Stores()) {
    SCOPED_TRACE(store.what);
    FreshMachine();
    fs::current_path(dir_);
    WriteStore(BytesOf(store));
    CommandLog().clear();
    host_.standard_output.clear();
    EXPECT_EQ(RunMain({}), 0);
    const std::vector<std::string> passed = CommandLog();
    fs::current_path(dir_);
    FreshMachine();
    CommandLog().clear();
    host_.spawned.clear();
    EXPECT_EQ(RunMain({"--dry-run"}), 0);
    EXPECT_TRUE(CommandLog().empty());
    EXPECT_TRUE(host_.spawned.empty());
    // The numbers and names of the active events, in file order.
    std::vector<std::pair<int, std::string>> active;
    for (std::size_t i = 0; i < store.events.size(); ++i) {
      if (store.events[i].active != 0)
        active.emplace_back(static_cast<int>(i + 1), store.events[i].name);
    }
    if (!store.tail.empty())
      active.emplace_back(static_cast<int>(store.events.size() + 1), "partial");
    ASSERT_EQ(passed.size(), 2 * active.size());
    std::string expected;
    for (std::size_t i = 0; i < active.size(); ++i) {
      const std::string& run_line = passed[2 * i + 1];
      expected += std::to_string(active[i].first) + "\t" + Cp437ToUtf8(Trim(active[i].second)) +
                  "\t" + Cp437ToUtf8(passed[2 * i]) + "\t" +
                  Cp437ToUtf8(run_line.substr(0, run_line.find('\r'))) + "\n";
    }
    EXPECT_EQ(host_.standard_output, expected);
  }
}

TEST_F(DryRunTest, MakesNothingAndWritesNothing) {
  const fs::path lock = dir_ / "DATA" / "VUDO.LCK";
  // No store: none is made, and nothing is shown.
  EXPECT_EQ(RunMain({"--dry-run"}), 0);
  EXPECT_FALSE(fs::exists(StorePath()));
  EXPECT_FALSE(fs::exists(lock));
  EXPECT_EQ(host_.standard_output, "");
  // A store: it is read unlocked where there is no lock file, and neither changes.
  const std::string bytes = MakeRecord("one", "c:\\x", "prog", "", 1);
  WriteStore(bytes);
  const auto written = fs::last_write_time(StorePath());
  FreshMachine();
  EXPECT_EQ(RunMain({"--dry-run"}), 0);
  EXPECT_EQ(host_.standard_output, "1\tone\tCD \\X\tPROG \n");
  EXPECT_EQ(StoreBytes(), bytes);
  EXPECT_EQ(fs::last_write_time(StorePath()), written);
  EXPECT_FALSE(fs::exists(lock));
  // A deletion cut short: a run would put the scratch file in place first; the dry run says so
  // and leaves both names as they are.
  fs::rename(StorePath(), dir_ / "DATA" / "VUDO.TXT");
  FreshMachine();
  host_.standard_output.clear();
  EXPECT_EQ(RunMain({"--dry-run"}), 0);
  EXPECT_NE(host_.standard_error.find("DATA\\VUDO.TXT"), std::string::npos) << host_.standard_error;
  EXPECT_FALSE(fs::exists(StorePath()));
  EXPECT_TRUE(fs::exists(dir_ / "DATA" / "VUDO.TXT"));
}

TEST_F(DryRunTest, AMissingDataDirectoryIsTheRunsFatalError) {
  fs::remove_all(dir_ / "DATA");
  for (const bool person : {false, true}) {
    SCOPED_TRACE(person ? "someone at the keyboard" : "nobody to answer");
    FreshMachine();
    Console().Reset();
    host_.interactive = person;
    host_.keys = {"x"};
    EXPECT_EQ(RunMain({"--dry-run"}), 76);
    EXPECT_TRUE(TextAt(2, 1, "Path not found in module RECFILE"));
    EXPECT_EQ(TextAt(4, 1, "Hit any key to return to system"), person);
    EXPECT_EQ(host_.keys.empty(), person);
    EXPECT_FALSE(fs::exists(dir_ / "DATA"));
  }
}

// The dry run reads under the run's lock: while a deletion holds it, the dry run waits, and
// without a terminal gives up as a run does.
TEST_F(DryRunTest, WaitsForADeletionAsARunDoes) {
  WriteStore(MakeRecord("one", "c:\\x", "prog", "", 1));
  const HostFile other =
      HostOpenLockFile((dir_ / "DATA" / "VUDO.LCK").string(), (dir_ / "DATA").string()).file;
  ASSERT_NE(other, kNoHostFile);
  ASSERT_EQ(HostLock(other, 1, 1, /*exclusive=*/true), FileError::kNone);
  host_.interactive = false;
  EXPECT_EQ(RunMain({"--dry-run"}), 4);
  EXPECT_EQ(host_.standard_output, "");
  HostClose(other);
  FreshMachine();
  EXPECT_EQ(RunMain({"--dry-run"}), 0);
  EXPECT_EQ(host_.standard_output, "1\tone\tCD \\X\tPROG \n");
}

}  // namespace
}  // namespace cuebatch::testing
