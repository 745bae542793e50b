#include "runner/event_runner.h"

#include <cmath>
#include <limits>

#include "platform/console.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

using RunnerTest = Scenario;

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
