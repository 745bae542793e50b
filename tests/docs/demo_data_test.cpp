// The demo directory: its data file is what scripts/make-demo-data writes, and every record in it
// is a complete event the program shows and runs as the README says.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "docs/shell_command.h"
#include "platform/text.h"
#include "runner/event_runner.h"
#include "store/event_store.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

// Two digits at text[at], as a number, or -1.
int TwoDigitsAt(std::string_view text, std::size_t at) {
  if (at + 2 > text.size()) return -1;
  const char a = text[at];
  const char b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

// HH:MM:SS as the clock gives it.
bool IsClockText(std::string_view text) {
  return text.size() == 8 && text[2] == ':' && text[5] == ':' && TwoDigitsAt(text, 0) >= 0 &&
         TwoDigitsAt(text, 0) <= 24 && TwoDigitsAt(text, 3) >= 0 && TwoDigitsAt(text, 3) <= 59 &&
         TwoDigitsAt(text, 6) >= 0 && TwoDigitsAt(text, 6) <= 59;
}

// MM-DD-YYYY as the calendar gives it.
bool IsDateText(std::string_view text) {
  return text.size() == 10 && text[2] == '-' && text[5] == '-' && TwoDigitsAt(text, 0) >= 1 &&
         TwoDigitsAt(text, 0) <= 12 && TwoDigitsAt(text, 3) >= 1 && TwoDigitsAt(text, 3) <= 31 &&
         TwoDigitsAt(text, 6) >= 19 && TwoDigitsAt(text, 8) >= 0;
}

}  // namespace
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = CUEBATCH_SOURCE_DIR;
const fs::path kDemoStore = kSourceDir / "demo" / "DATA" / "VUDO.DAT";

TEST(DemoDataTest, IsWhatTheScriptWrites) {
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  const ScratchDirectory scratch("cuebatch-demo");
  ASSERT_FALSE(scratch.path().empty());
  const fs::path output = scratch.path() / "VUDO.DAT";
  const ChildRun result = RunShellCommand(ShellQuote(kSourceDir / "scripts" / "make-demo-data") +
                                          " " + ShellQuote(output) + " 2>&1");
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(ReadBytes(output), ReadBytes(kDemoStore));
}

using DemoStoreTest = Scenario;

TEST_F(DemoStoreTest, EveryRecordIsACompleteEvent) {
  const std::string bytes = ReadBytes(kDemoStore);
  ASSERT_FALSE(bytes.empty());
  ASSERT_EQ(bytes.size() % kEventRecordLength, 0u) << "no partial record";
  WriteStore(bytes);
  ASSERT_EQ(Run([] { OpenStore(0); }), -1);
  ASSERT_EQ(EventCount(), static_cast<float>(bytes.size() / kEventRecordLength));

  int active = 0;
  for (std::int16_t n = 1; n <= static_cast<std::int16_t>(EventCount()); ++n) {
    ReadEvent(n);
    const EventRecord& event = CurrentEvent();
    SCOPED_TRACE("record " + std::to_string(n) + ": " + std::string(Trim(event.Text(EventName))));
    // Only the two values the program itself writes.
    EXPECT_TRUE(event.Active() == 0 || event.Active() == 1);
    active += event.Active() == 1 ? 1 : 0;
    EXPECT_TRUE(IsClockText(event.Text(TimeCreated))) << event.Text(TimeCreated);
    EXPECT_TRUE(IsDateText(event.Text(DateCreated))) << event.Text(DateCreated);
    // The entry form saves an event only with these three filled in.
    EXPECT_FALSE(Trim(event.Text(EventName)).empty());
    EXPECT_FALSE(Trim(event.Text(EventFile)).empty());
    EXPECT_EQ(std::string(event.Text(EventPath).substr(0, 3)), "C:\\");
    // Text as typed on a keyboard: printable ASCII, filled with blanks.
    for (std::size_t i = 0; i < event.bytes.size(); ++i) {
      if (i >= kActiveOffset && i < kActiveOffset + 4) continue;
      EXPECT_TRUE(event.bytes[i] >= 0x20 && event.bytes[i] < 0x7F) << "byte " << i;
    }
    // The View screen writes a comment from column 18 and blanks 61 columns of it; a longer
    // one would wrap onto the next row.
    EXPECT_LE(Trim(event.Text(Comments)).size(), 61u);
  }
  EXPECT_GT(active, 0);
  EXPECT_LT(active, static_cast<int>(EventCount())) << "the demo shows an inactive event too";
}

TEST_F(DemoStoreTest, ARunPassesTheActiveEventsCommandLines) {
  WriteStore(ReadBytes(kDemoStore));
  EXPECT_EQ(RunMain({}), 0);
  // Active events in file order; the inactive Calendar and Uptime are passed by.
  const std::vector<std::string> expected = {
      "CD \\TMP",  "DF -H\rEXIT", "CD \\", "WHO -H\rEXIT",
      "CD \\HOME", "LS -F\rEXIT", "CD \\", "DATE \rEXIT",
  };
  EXPECT_EQ(CommandLog(), expected);
}

TEST(DemoRunTest, TheActiveEventsRunOnThisMachine) {
  const ScratchDirectory scratch("cuebatch-demo-run");
  ASSERT_FALSE(scratch.path().empty());
  const fs::path& work = scratch.path();
  fs::copy(kSourceDir / "demo", work, fs::copy_options::recursive);
  // As from cron: no terminal, the built-in command processor, the C locale.
  const ChildRun run = RunShellCommand("cd " + ShellQuote(work) + " && env -u COMSPEC LC_ALL=C " +
                                       ShellQuote(CUEBATCH_BINARY) + " </dev/null 2>&1");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // df -H and who -H print their column headings; date prints the year.
  EXPECT_NE(run.output.find("Filesystem"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("NAME"), std::string::npos) << run.output;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  EXPECT_NE(run.output.find(std::to_string(local.tm_year + 1900)), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("not found"), std::string::npos) << run.output;
  // A run changes nothing in the data file.
  EXPECT_EQ(ReadBytes(work / "DATA" / "VUDO.DAT"), ReadBytes(kDemoStore));
}

}  // namespace
}  // namespace cuebatch::testing
