#include "store/compaction.h"

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/record_file.h"
#include "store/event_store.h"
#include "support/comspec_scripts.h"
#include "support/process.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kSwapLines = {"CD DATA", "DEL VUDO.DAT", "REN VUDO.TXT VUDO.DAT",
                                             "CD.."};

// Record i of a test store: 234 bytes that differ from every other record's, NULs and all, with
// whatever Active value they happen to make. Bytes 100 to 103 hold i.
constexpr std::size_t kNumberAt = 100;

std::string Record(int i) {
  std::string bytes(kEventRecordLength, '\0');
  for (int k = 0; k < kEventRecordLength; ++k) {
    bytes[static_cast<std::size_t>(k)] = static_cast<char>((i * 31 + k * 7 + i * k) % 256);
  }
  for (std::size_t b = 0; b < 4; ++b) {
    bytes[kNumberAt + b] = static_cast<char>((static_cast<unsigned>(i) >> (8 * b)) & 0xFF);
  }
  return bytes;
}

std::string Records(const std::vector<int>& numbers) {
  std::string bytes;
  for (int i : numbers) bytes += Record(i);
  return bytes;
}

std::vector<int> OneTo(int n) {
  std::vector<int> numbers;
  for (int i = 1; i <= n; ++i) numbers.push_back(i);
  return numbers;
}

// The records a file holds, by their numbers: -1 for 234 bytes that are no test record, and -2
// for a trailing part of a record.
std::vector<int> RecordNumbers(const std::string& bytes) {
  std::vector<int> numbers;
  for (std::size_t at = 0; at < bytes.size(); at += kEventRecordLength) {
    const std::string record = bytes.substr(at, kEventRecordLength);
    if (record.size() < kEventRecordLength) {
      numbers.push_back(-2);
      continue;
    }
    unsigned number = 0;
    for (std::size_t b = 0; b < 4; ++b) {
      number |= static_cast<unsigned>(static_cast<unsigned char>(record[kNumberAt + b])) << (8 * b);
    }
    const int i = static_cast<int>(number);
    numbers.push_back(record == Record(i) ? i : -1);
  }
  return numbers;
}

std::string Current() {
  return std::string(CurrentEvent().bytes.begin(), CurrentEvent().bytes.end());
}

void SetCurrent(const std::string& bytes) {
  std::copy(bytes.begin(), bytes.end(), CurrentEvent().bytes.begin());
}

enum class Processor { kBuiltIn, kScript };

void PrintTo(Processor processor, std::ostream* out) {
  *out << (processor == Processor::kBuiltIn ? "the built-in processor" : "a COMSPEC script");
}

class CompactionTest : public Scenario {
 protected:
  fs::path ScratchPath() const { return dir_ / "DATA" / "VUDO.TXT"; }
#ifndef _WIN32
  // COMSPEC names a script processor, which runs for real.
  void UseScriptProcessor(const char* script) {
    UseComspec(dir_, script);
    host_.on_spawn = RealSpawn;
  }
#endif
  // The store holds records 1 ... n; it is opened and counted, and CurrentEvent holds a marker.
  void OpenStoreOf(int n) {
    CloseAllFiles(false);
    WriteStore(Records(OneTo(n)));
    ASSERT_EQ(Run([] { OpenStore(0); }), -1);
    ASSERT_EQ(EventCount(), n);
    SetCurrent(Record(1000));
    CommandLog().clear();
    host_.spawned.clear();
  }
  // As the Delete screen does: record d was read (and shown) before it is deleted.
  int Compact(std::int16_t d) {
    return Run([d] {
      if (d >= 1 && static_cast<float>(d) <= EventCount()) {
        const EventRecord held = CurrentEvent();
        ReadEvent(d);
        CurrentEvent() = held;
      }
      CompactStore(d);
    });
  }
};

// The deletions run through the program's own command processor and through a script that COMSPEC
// names.
class CompactionThroughProcessorTest : public CompactionTest,
                                       public ::testing::WithParamInterface<Processor> {
 protected:
  void SetUp() override {
    CompactionTest::SetUp();
#ifndef _WIN32
    if (GetParam() == Processor::kScript) UseScriptProcessor(kDosProcessorScript);
#endif
  }
  // Until the program's command processor does DEL and REN itself, it hands them to the host
  // shell, which the test platform does not run, so the files stay as they were.
  bool DelAndRenNotBuiltIn() const {
    return GetParam() == Processor::kBuiltIn && !host_.spawned.empty();
  }
};

#define SKIP_UNTIL_DEL_AND_REN_ARE_BUILT_IN() \
  if (DelAndRenNotBuiltIn()) GTEST_SKIP() << "waits for the command processor's own DEL and REN"

#ifdef _WIN32
// No shell here to run the script processor.
#define PROCESSORS ::testing::Values(Processor::kBuiltIn)
#else
#define PROCESSORS ::testing::Values(Processor::kBuiltIn, Processor::kScript)
#endif

INSTANTIATE_TEST_SUITE_P(Processors, CompactionThroughProcessorTest, PROCESSORS,
                         [](const ::testing::TestParamInfo<Processor>& param) {
                           return param.param == Processor::kBuiltIn ? "BuiltIn" : "Comspec";
                         });

TEST_P(CompactionThroughProcessorTest, RemainingRecordsMoveUpUnchanged) {
  const struct {
    int n;
    std::int16_t d;
    std::vector<int> left;
  } cases[] = {
      {5, 3, {1, 2, 4, 5}}, {5, 5, {1, 2, 3, 4}}, {5, 1, {2, 3, 4, 5}},
      {2, 1, {2}},          {2, 2, {1}},          {1, 1, {}},
  };
  for (const auto& c : cases) {
    OpenStoreOf(c.n);
    // Left by an interrupted compaction, with more records than the new store will hold.
    WriteBytes(ScratchPath(), Records({91, 92, 93, 94, 95, 96, 97}));
    ASSERT_EQ(Compact(c.d), -1) << c.n << "/" << c.d;
    EXPECT_EQ(CommandLog(), kSwapLines);
    EXPECT_EQ(fs::current_path(), dir_);
    SKIP_UNTIL_DEL_AND_REN_ARE_BUILT_IN();
    const std::string message = std::to_string(c.d) + " of " + std::to_string(c.n);
    EXPECT_EQ(RecordNumbers(StoreBytes()), c.left) << message;
    EXPECT_EQ(EventCount(), c.n - 1) << message;
    EXPECT_TRUE(IsOpen(kStoreChannel));
    EXPECT_FALSE(IsOpen(kScratchChannel));
    EXPECT_FALSE(fs::exists(ScratchPath())) << message;
    // CurrentEvent holds the record copied last, or what it held when nothing was copied.
    EXPECT_EQ(Current(), c.left.empty() ? Record(1000) : Record(c.left.back())) << message;
  }
}

TEST_P(CompactionThroughProcessorTest, AGivenSequenceOfRecordsTakesThePlaceOfTheStore) {
  const struct {
    const char* what;
    int before;
    std::vector<int> records;
    bool write_protected;  // DEL is refused, so the store stays
  } cases[] = {
      {"more records than before", 3, {7, 8, 9, 10}, false},
      {"as many records, other ones", 2, {5, 6}, false},
      {"none at all", 2, {}, false},
      {"a store whose DEL is refused", 3, {4}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenStoreOf(c.before);
    if (c.write_protected) {
      fs::permissions(StorePath(),
                      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    }
    std::vector<EventRecord> records;
    for (const int i : c.records) {
      EventRecord record;
      const std::string bytes = Record(i);
      std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
      records.push_back(record);
    }
    bool replaced = false;
    ASSERT_EQ(Run([&] { replaced = ReplaceStoreRecords(records).deleted; }), -1);
    EXPECT_EQ(CommandLog(), kSwapLines);
    SKIP_UNTIL_DEL_AND_REN_ARE_BUILT_IN();
    EXPECT_EQ(replaced, !c.write_protected);
    EXPECT_EQ(RecordNumbers(StoreBytes()), c.write_protected ? OneTo(c.before) : c.records);
    EXPECT_EQ(EventCount(), static_cast<float>(c.write_protected ? c.before : c.records.size()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(ScratchPath())));
    if (c.write_protected) {
      bool said = false;
      for (int row = 1; row <= 25; ++row) {
        said = said || Row(row).find(
                           "The event file was not replaced: DATA\\VUDO.DAT could "
                           "not be replaced") != std::string::npos;
      }
      EXPECT_TRUE(said);
      fs::permissions(StorePath(), fs::perms::owner_write, fs::perm_options::add);
    }
  }
}

TEST_P(CompactionThroughProcessorTest, WriteProtectedStoreKeepsEveryRecord) {
  OpenStoreOf(3);
  fs::permissions(StorePath(),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  ASSERT_EQ(Compact(2), -1);
  EXPECT_EQ(CommandLog(), kSwapLines);
  SKIP_UNTIL_DEL_AND_REN_ARE_BUILT_IN();
  EXPECT_EQ(RecordNumbers(StoreBytes()), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(EventCount(), 3);
  // The scratch file is stale once the store is known to be in place: it goes at once, so that
  // no later repair can take it for the events.
  EXPECT_FALSE(fs::exists(fs::symlink_status(ScratchPath())));
  fs::permissions(StorePath(), fs::perms::owner_write, fs::perm_options::add);
  ASSERT_EQ(Compact(1), -1);
  EXPECT_EQ(RecordNumbers(StoreBytes()), (std::vector<int>{2, 3}));
  EXPECT_FALSE(fs::exists(ScratchPath()));
}

// A directory link, which Windows makes only for administrators.
#ifndef _WIN32
TEST_P(CompactionThroughProcessorTest, DataBehindALinkLeavesTheWorkingDirectoryAsItWas) {
  // "CD.." from a linked DATA leads to the parent of the link's target.
  fs::create_directories(dir_ / "elsewhere");
  fs::rename(dir_ / "DATA", dir_ / "elsewhere" / "events");
  fs::create_directory_symlink(dir_ / "elsewhere" / "events", dir_ / "DATA");
  OpenStoreOf(3);
  ASSERT_EQ(Compact(3), -1);
  EXPECT_EQ(fs::current_path(), dir_);
  EXPECT_EQ(CommandLog(), kSwapLines);
  SKIP_UNTIL_DEL_AND_REN_ARE_BUILT_IN();
  EXPECT_EQ(RecordNumbers(StoreBytes()), (std::vector<int>{1, 2}));
  EXPECT_EQ(EventCount(), 2);
}
#endif

TEST_P(CompactionThroughProcessorTest, MissingDataDirectoryStopsTheSwapBeforeDelAndRen) {
  // Files of the same names in the caller's directory, which DEL and REN would reach if they ran
  // where "CD DATA" failed.
  WriteBytes(dir_ / "VUDO.DAT", Records({1, 2}));
  WriteBytes(dir_ / "VUDO.TXT", Records({2}));
  fs::rename(dir_ / "DATA", dir_ / "moved");
  ASSERT_EQ(Run([] { SwapStoreFiles(); }), -1);
  EXPECT_EQ(CommandLog(), std::vector<std::string>{"CD DATA"});
  EXPECT_TRUE(host_.spawned.empty());
  EXPECT_EQ(fs::current_path(), dir_);
  EXPECT_EQ(RecordNumbers(ReadBytes(dir_ / "VUDO.DAT")), (std::vector<int>{1, 2}));
  EXPECT_EQ(RecordNumbers(ReadBytes(dir_ / "VUDO.TXT")), std::vector<int>{2});
  bool reported = false;
  for (int row = 1; row <= 25; ++row) {
    reported =
        reported || Row(row).starts_with("The event was not deleted: DATA could not be entered");
  }
  EXPECT_TRUE(reported);
}

TEST_P(CompactionThroughProcessorTest, RecordsBeyondTheCountAreKept) {
  // The count stops at 32767; the two records behind it are copied too, one place up.
  constexpr int kRecords = 32769;
  OpenStoreOf(0);
  WriteStore(Records(OneTo(kRecords)));
  CloseAllFiles(false);
  ASSERT_EQ(Run([] { OpenStore(0); }), -1);
  ASSERT_EQ(EventCount(), 32767);
  ASSERT_EQ(Compact(2), -1);
  SKIP_UNTIL_DEL_AND_REN_ARE_BUILT_IN();
  std::vector<int> left = OneTo(kRecords);
  left.erase(left.begin() + 1);
  EXPECT_TRUE(RecordNumbers(StoreBytes()) == left) << "the records beyond the count were not kept";
  EXPECT_EQ(EventCount(), 32767);
  EXPECT_EQ(Current(), Record(kRecords));
}

TEST_F(CompactionTest, NumberOutsideTheStoreChangesNothing) {
  const struct {
    int n;
    std::int16_t d;
  } cases[] = {{0, 1}, {0, 0}, {0, -32768}, {3, 0}, {3, -1}, {3, 4}, {3, 32767}};
  for (const auto& c : cases) {
    OpenStoreOf(c.n);
    ASSERT_EQ(Compact(c.d), -1);
    const std::string message = std::to_string(c.d) + " of " + std::to_string(c.n);
    EXPECT_TRUE(CommandLog().empty()) << message;
    EXPECT_FALSE(fs::exists(ScratchPath())) << message;
    EXPECT_EQ(RecordNumbers(StoreBytes()), OneTo(c.n)) << message;
    EXPECT_EQ(EventCount(), c.n) << message;
    EXPECT_EQ(Current(), Record(1000)) << message;
    EXPECT_TRUE(IsOpen(kStoreChannel));
    EXPECT_FALSE(IsOpen(kScratchChannel));
  }
}

// A script processor: POSIX.
#ifndef _WIN32
TEST_F(CompactionTest, RenameThatFailsAfterTheDeletionIsDoneByTheProgram) {
  UseScriptProcessor(kProcessorWithoutRenScript);
  OpenStoreOf(4);
  ASSERT_EQ(Compact(2), -1);
  EXPECT_EQ(CommandLog(), kSwapLines);
  EXPECT_EQ(RecordNumbers(StoreBytes()), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(EventCount(), 3);
  EXPECT_FALSE(fs::exists(ScratchPath()));
  EXPECT_EQ(fs::current_path(), dir_);
  bool reported = false;
  for (int row = 1; row <= 25; ++row) {
    reported = reported || Row(row).starts_with("The event file was restored from DATA\\VUDO.TXT");
  }
  EXPECT_TRUE(reported);
}
#endif

TEST_F(CompactionTest, OpeningTakesTheScratchFileWhenTheStoreIsMissing) {
  const struct {
    const char* what;
    bool store;               // DATA\VUDO.DAT holds records 1 to 3
    const char* scratch;      // what DATA\VUDO.TXT is: "file" (records 1 and 3), "dir", ""
    std::string store_after;  // DATA\VUDO.DAT afterwards
    bool scratch_after;       // DATA\VUDO.TXT still there
  } cases[] = {
      {"a deletion cut short", false, "file", Records({1, 3}), false},
      {"a scratch file left beside the store", true, "file", Records({1, 2, 3}), true},
      {"no scratch file", false, "", "", false},
      {"a directory of the scratch file's name", false, "dir", "", true},
  };
  for (const auto& c : cases) {
    CloseAllFiles(false);
    FreshMachine();  // with its lock file: an open file keeps its directory on Windows
    fs::remove_all(dir_ / "DATA");
    fs::create_directory(dir_ / "DATA");
    if (c.store) WriteStore(Records({1, 2, 3}));
    if (std::string_view(c.scratch) == "file") WriteBytes(ScratchPath(), Records({1, 3}));
    if (std::string_view(c.scratch) == "dir") fs::create_directory(ScratchPath());
    ASSERT_EQ(Run([] { OpenStore(0); }), -1) << c.what;
    EXPECT_EQ(StoreBytes(), c.store_after) << c.what;
    EXPECT_EQ(EventCount(), static_cast<float>(c.store_after.size() / kEventRecordLength))
        << c.what;
    EXPECT_EQ(fs::exists(ScratchPath()), c.scratch_after) << c.what;
  }
}

}  // namespace
}  // namespace cuebatch::testing
