#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/command/command_processor.h"
#include "platform/command_tail.h"
#include "platform/console/console.h"
#include "platform/console/printer.h"
#include "platform/files/record_file.h"
#include "platform/keyboard/keyboard.h"
#include "platform/program_end.h"
#include "support/scratch.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

using ProgramTest = Scenario;

TEST_F(ProgramTest, TodayIsMonthDayYear) {
  const struct {
    ClockReading clock;
    const char* text;
  } cases[] = {
      {{2026, 12, 22, 14, 5, 9, 0}, "12-22-2026"},
      {{1980, 1, 1, 0, 0, 0, 0}, "01-01-1980"},
      {{2099, 7, 4, 23, 59, 59, 99}, "07-04-2099"},
  };
  for (const auto& c : cases) {
    host_.clock = c.clock;
    EXPECT_EQ(TodayText(), c.text);
  }
}

TEST_F(ProgramTest, NowRoundsHundredthsOfFiftyOrMoreUp) {
  const struct {
    int hour, minute, second, hundredths;
    const char* text;
  } cases[] = {
      {14, 5, 9, 0, "14:05:09"},    {14, 5, 9, 49, "14:05:09"},   {14, 5, 9, 50, "14:05:10"},
      {14, 5, 59, 50, "14:06:00"},  {14, 59, 59, 99, "15:00:00"}, {23, 59, 59, 49, "23:59:59"},
      {23, 59, 59, 50, "24:00:00"}, {0, 0, 0, 0, "00:00:00"},
  };
  for (const auto& c : cases) {
    host_.clock = ClockReading{2026, 1, 2, c.hour, c.minute, c.second, c.hundredths};
    EXPECT_EQ(NowText(), c.text) << c.text;
  }
}

TEST_F(ProgramTest, CommandTailJoinsTheArgumentsInCapitals) {
  const struct {
    std::vector<std::string> arguments;
    const char* tail;
  } cases[] = {
      {{}, ""},
      {{"-c"}, "-C"},
      {{"   -h"}, "-H"},
      {{"-C "}, "-C "},
      {{"-c", "-h"}, "-C -H"},
      {{"", "-t"}, "-T"},
      {{"   "}, ""},
      {{"a  b", "c"}, "A  B C"},
      {{"x\xC3\xA4{"}, "X\xC3\xA4{"},
  };
  for (const auto& c : cases) {
    SetCommandArguments(c.arguments);
    EXPECT_EQ(CommandTail(), c.tail) << c.tail;
  }
}

TEST_F(ProgramTest, FatalErrorShowsMessagePlaceAndWaitsForAKey) {
  PrintText("abc");
  host_.keys = {"", "k"};
  EXPECT_EQ(Run([] { Fatal(RuntimeError::kDiskFull, "STORE"); }), 61);
  EXPECT_TRUE(TextAt(1, 1, "abc"));
  EXPECT_TRUE(TextAt(2, 1, "Disk full in module STORE "));
  EXPECT_EQ(Row(3), std::string(80, ' '));
  EXPECT_TRUE(TextAt(4, 1, "Hit any key to return to system "));
  EXPECT_TRUE(host_.keys.empty());
  EXPECT_EQ(Console().CursorRow(), 5);
  EXPECT_EQ(Console().CursorColumn(), 1);
}

TEST_F(ProgramTest, FatalErrorWithoutSomeoneToAnswerReadsNoKey) {
  host_.interactive = false;
  EXPECT_EQ(Run([] {
              OpenRecordFile(1, "DATA\\VUDO.DAT", 234);
              Fatal(RuntimeError::kIllegalFunctionCall, "SHELL");
            }),
            5);
  EXPECT_TRUE(TextAt(2, 1, "Illegal function call in module SHELL"));
  EXPECT_EQ(Row(4), std::string(80, ' '));
  EXPECT_EQ(host_.polls, 0);
  EXPECT_FALSE(IsOpen(1));
  EXPECT_EQ(Console().CursorRow(), 3);
}

TEST_F(ProgramTest, ExitCodesAreTheErrorNumbers) {
  host_.interactive = false;
  const struct {
    RuntimeError error;
    int code;
    const char* message;
  } cases[] = {
      {RuntimeError::kIllegalFunctionCall, 5, "Illegal function call"},
      {RuntimeError::kOutOfMemory, 7, "Out of memory"},
      {RuntimeError::kDeviceTimeout, 24, "Device timeout"},
      {RuntimeError::kDeviceFault, 25, "Device fault"},
      {RuntimeError::kOutOfPaper, 27, "Out of paper"},
      {RuntimeError::kFileAlreadyOpen, 55, "File already open"},
      {RuntimeError::kDeviceIoError, 57, "Device I/O error"},
      {RuntimeError::kDiskFull, 61, "Disk full"},
      {RuntimeError::kBadRecordNumber, 63, "Bad record number"},
      {RuntimeError::kPermissionDenied, 70, "Permission denied"},
      {RuntimeError::kPathFileAccessError, 75, "Path/File access error"},
      {RuntimeError::kPathNotFound, 76, "Path not found"},
  };
  for (const auto& c : cases) {
    Console().Reset();
    EXPECT_EQ(Run([&c] { Fatal(c.error, "X"); }), c.code) << c.message;
    EXPECT_EQ(ErrorMessage(c.error), c.message);
    EXPECT_TRUE(TextAt(2, 1, std::string(c.message) + " in module X"));
  }
}

TEST_F(ProgramTest, EndProgramClosesFilesAndExitsWithZero) {
  EXPECT_EQ(Run([] {
              OpenRecordFile(1, "DATA\\VUDO.DAT", 4);
              PutRecord(1, 1, std::vector<std::uint8_t>{'a', 'b', 'c', 'd'});
              EndProgram();
            }),
            0);
  EXPECT_FALSE(IsOpen(1));
  EXPECT_EQ(StoreBytes(), "abcd");
  for (int row = 1; row <= kScreenRows; ++row) EXPECT_EQ(Row(row), std::string(80, ' '));
}

// The host only reports the end it has seen; the program ends itself: the print job sent or
// dropped, the files closed (what was written is on disk), then the host's end or the signal.
TEST_F(ProgramTest, TheEndTheHostSeesEndsTheProgramInItsOwnOrder) {
  enum class Where { kKeyWait, kFatalKeyWait, kChild };
  const HostEnd input_ended{HostEnd::Kind::kInputEnded, 0};
  const HostEnd terminated{HostEnd::Kind::kSignal, 15};
  const struct {
    const char* name;
    HostEnd end;
    Where where;
    int exit_code;
    int reraised;
    std::size_t print_jobs;  // the job is sent before a key wait, dropped by a fatal error
  } cases[] = {
      {"input ended at a key wait", input_ended, Where::kKeyWait, 0, 0, 1},
      {"input ended at a fatal error's wait", input_ended, Where::kFatalKeyWait, 61, 0, 0},
      {"signal at a key wait", terminated, Where::kKeyWait, 143, 15, 1},
      {"signal at a fatal error's wait", terminated, Where::kFatalKeyWait, 143, 15, 0},
      {"signal while a child ran", terminated, Where::kChild, 143, 15, 0},
  };
  SetEnvironment("COMSPEC", "/bin/command");
  for (const auto& c : cases) {
    FreshMachine();
    host_.end_seen = HostEnd{};
    host_.reraised = 0;
    host_.print_jobs.clear();
    host_.spawned.clear();
    host_.on_poll = [&] { host_.end_seen = c.end; };
    host_.on_spawn = [&](const std::vector<std::string>&) {
      host_.end_seen = c.end;
      return SpawnResult::kRan;
    };
    const int code = Run([&c] {
      OpenRecordFile(1, "DATA\\VUDO.DAT", 4);
      PutRecord(1, 1, std::vector<std::uint8_t>{'a', 'b', 'c', 'd'});
      PrinterWrite("line");
      if (c.where == Where::kFatalKeyWait) Fatal(RuntimeError::kDiskFull, "STORE");
      if (c.where == Where::kChild) RunCommand("ONE");
      ReadKey();
      RunCommand("TWO");  // not reached: the end comes first
    });
    EXPECT_EQ(code, c.exit_code) << c.name;
    EXPECT_EQ(host_.reraised, c.reraised) << c.name;
    EXPECT_EQ(host_.print_jobs.size(), c.print_jobs) << c.name;
    EXPECT_EQ(host_.spawned.size(), c.where == Where::kChild ? 1u : 0u) << c.name;
    EXPECT_FALSE(IsOpen(1)) << c.name;
    EXPECT_EQ(StoreBytes(), "abcd") << c.name;
  }
}

}  // namespace
}  // namespace cuebatch::testing
