// Event files the program never writes itself: lengths that are not whole records, the largest
// store and one past it, Active values other than 0 and 1, and fields holding NUL, control bytes
// and code page 437 letters. Each is counted and run by the rules of the store and the runner,
// with nothing crashing and no control byte of the data reaching the output raw.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "robustness/fault_tools.h"
#include "store/event_record.h"
#include "store/event_store.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

using OddDataTest = Scenario;

std::string ActiveEvent(int i) {
  const std::string n = std::to_string(i);
  return MakeRecord("e" + n, "c:\\d" + n, "p" + n, "/s" + n, 1);
}
std::string InactiveEvent() {
  return MakeRecord("idle", "c:\\idle", "idle", "", 0);
}
// The run line of event i when the file ends `kept` bytes into its record (past the program
// field, inside the switches): the switches hold what was stored ("/s", the number, blanks) and
// NULs for the rest, and trimming stops at the NULs.
std::string CutRunLine(int i, std::size_t kept) {
  const std::string n = std::to_string(i);
  std::string stored = "/S" + n + std::string(60, ' ');
  stored.resize(kept - 110);
  return "P" + n + " " + stored + std::string(60 - stored.size(), '\0') + "\rEXIT";
}
std::vector<std::string> LinesOf(int i) {
  const std::string n = std::to_string(i);
  return {"CD \\D" + n, "P" + n + " /S" + n + "\rEXIT"};
}

TEST_F(OddDataTest, LengthsThatAreNotWholeRecordsCountAndRunByRounding) {
  const std::string three = ActiveEvent(1) + ActiveEvent(2) + ActiveEvent(3);
  // A partial record reads as its stored bytes, then zeros: its Active bytes are those of an
  // active event, so it runs, with the fields cut off by the end of the file read as NULs.
  const struct {
    const char* what;
    std::string bytes;
    float count;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty", "", 0, {}},
      {"117 bytes", three.substr(0, 117), 0, {}},
      {"118 bytes", three.substr(0, 118), 1, {"CD \\D1", CutRunLine(1, 118)}},
      {"351 bytes", three.substr(0, 351), 2,
       [&] {
         auto l = LinesOf(1);
         l.insert(l.end(), {"CD \\D2", CutRunLine(2, 117)});
         return l;
       }()},
      {"468 + 116 bytes", three.substr(0, 468 + 116), 2,
       [] {
         auto l = LinesOf(1);
         auto m = LinesOf(2);
         l.insert(l.end(), m.begin(), m.end());
         return l;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteStore(c.bytes);
    CommandLog().clear();
    EXPECT_EQ(RunMain({}), 0);
    EXPECT_EQ(EventCount(), c.count);
    EXPECT_EQ(CommandLog(), c.lines);
    EXPECT_EQ(StoreBytes(), c.bytes) << "running never changes the file";
  }
  // 468 + 118 bytes: the third record is 118 stored bytes and 116 zeros.
  WriteStore(three.substr(0, 468 + 118));
  CommandLog().clear();
  EXPECT_EQ(RunMain({}), 0);
  EXPECT_EQ(EventCount(), 3);
  ASSERT_EQ(CommandLog().size(), 6u);
  EXPECT_EQ(CommandLog()[4], "CD \\D3");
  EXPECT_EQ(CommandLog()[5], CutRunLine(3, 118));
}

TEST_F(OddDataTest, LargestStoreRunsToItsLastRecordAndNoFurther) {
  for (const int records : {32767, 32768}) {
    SCOPED_TRACE(std::to_string(records) + " records");
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(records) * kEventRecordLength);
    const std::string idle = InactiveEvent();
    for (int i = 1; i <= records; ++i) {
      bytes += i == 1 || i >= 32767 ? ActiveEvent(i) : idle;
    }
    WriteStore(bytes);
    CommandLog().clear();
    EXPECT_EQ(RunMain({}), 0);
    EXPECT_EQ(EventCount(), 32767);
    std::vector<std::string> expected = LinesOf(1);
    const auto last = LinesOf(32767);
    expected.insert(expected.end(), last.begin(), last.end());
    EXPECT_EQ(CommandLog(), expected) << "record 32768 lies outside the data model";
  }
}

std::string WithActiveBytes(std::uint32_t bits) {
  std::string record = MakeRecord("odd", "c:\\odd", "odd", "", 0);
  std::memcpy(record.data() + 18, &bits, sizeof bits);
  return record;
}

TEST_F(OddDataTest, EveryActiveValueButZeroRuns) {
  const struct {
    const char* what;
    std::uint32_t bits;
    bool runs;
  } cases[] = {
      {"0", 0x00000000, false},
      {"-0", 0x80000000, false},
      {"1", 0x3F800000, true},
      {"2", 0x40000000, true},
      {"-1", 0xBF800000, true},
      {"quiet NaN", 0x7FC00000, true},
      {"signalling NaN", 0x7F800001, true},
      {"negative NaN", 0xFFC00000, true},
      {"infinity", 0x7F800000, true},
      {"-infinity", 0xFF800000, true},
      {"smallest denormal", 0x00000001, true},
      {"largest denormal", 0x007FFFFF, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteStore(WithActiveBytes(c.bits));
    CommandLog().clear();
    EXPECT_EQ(RunMain({}), 0);
    const std::vector<std::string> lines = {"CD \\ODD", "ODD \rEXIT"};
    EXPECT_EQ(CommandLog(), c.runs ? lines : std::vector<std::string>{});
  }
}

TEST_F(OddDataTest, FieldBytesPassUnchangedButForCaseOfAToZ) {
  const std::string controls("\x01\x07\x08\x09\x0a\x0c\x1b[2J\x7f", 11);
  const struct {
    const char* what;
    std::string path;
    std::string file;
    std::string switches;
    std::string dir_line;
    std::string run_line;
  } cases[] = {
      {"NULs inside fields", std::string("c:\\a\0b", 6), std::string("x\0y", 3),
       std::string("\0", 1), std::string("CD \\A\0B", 7), std::string("X\0Y \0\rEXIT", 10)},
      {"control bytes", "c:" + controls, controls, controls, "CD " + controls,
       controls.substr(0, 8) + " " + controls + "\rEXIT"},
      {"code page 437 letters", "c:\\\x81\x82\x84\x8e\x99\x9a\xe1", "\x80\x87\xa4", "\xa5 \x94",
       "CD \\\x81\x82\x84\x8e\x99\x9a\xe1", "\x80\x87\xa4 \xa5 \x94\rEXIT"},
      {"a carriage return in the switches", "c:\\cr", "prog", "a\rdel *.*", "CD \\CR",
       "PROG A\rDEL *.*\rEXIT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteStore(MakeRecord("odd", c.path, c.file, c.switches, 1));
    CommandLog().clear();
    EXPECT_EQ(RunMain({}), 0);
    EXPECT_EQ(CommandLog(), (std::vector<std::string>{c.dir_line, c.run_line}));
  }
}

// The real program, its output on a pipe: what it prints of a damaged record (the command
// processor's "Invalid directory" for a path of control bytes) carries no raw control byte.
TEST_F(OddDataTest, RealRunPrintsNoRawControlByte) {
  std::string bytes;
  for (const std::string& path :
       {std::string("c:\\\x1b[2J\x1b]0;title\x07", 14),
        std::string("c:\\\x01\x02\x03\x0e\x0f\x7f", 9), std::string("c:\\\0\0\x9b", 6)}) {
    bytes += MakeRecord("odd", path, "true", "", 1);
  }
  WriteStore(bytes);
  ChildOptions options;
  options.directory = dir_;
  const ChildRun run = RunChild({CUEBATCH_BINARY}, options);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  for (std::size_t i = 0; i < run.output.size(); ++i) {
    const auto byte = static_cast<unsigned char>(run.output[i]);
    EXPECT_TRUE(byte >= 0x20 ? byte != 0x7f : byte == '\n' || byte == '\r')
        << "byte " << static_cast<int>(byte) << " at " << i << " of: " << run.output;
  }
  EXPECT_EQ(StoreBytes(), bytes);
}

}  // namespace
}  // namespace cuebatch::testing
