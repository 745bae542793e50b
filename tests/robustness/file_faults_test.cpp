// Faults of the file layer, made by real means: odd entries where the store should be, rights
// withheld, a full disk, an immutable file, and each system call on the store failing in turn.
// Every one must end in the fatal message and a non-zero exit, with every record the store held
// still in it.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "robustness/child_process.h"
#include "store/event_record.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFatalMessages[] = {
    "Path not found",         "File already open",     "Permission denied",
    "Path/File access error", "Bad record number",     "Disk full",
    "Device I/O error",       "Illegal function call", "Out of memory"};

// The fatal message the output ends with, or "" when there is none.
std::string FatalMessageIn(const std::string& output) {
  for (const char* message : kFatalMessages) {
    if (output.find(std::string(message) + " in module ") != std::string::npos) return message;
  }
  return "";
}

// The record the store driver's "append" writes.
std::string AppendedRecord() {
  EventRecord record;
  record.Store(TimeCreated, "");
  record.Store(DateCreated, "");
  record.Store(EventName, "appended");
  record.Store(EventPath, "C:.");
  record.Store(EventFile, "true");
  record.Store(Switches, "");
  record.Store(Comments, "");
  record.SetActive(1);
  return {reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size()};
}

class FileFaultTest : public Scenario {
 protected:
  fs::path Data() const { return dir_ / "DATA"; }

  ChildRun RunCuebatch(const std::string& tail, bool as_nobody = false) const {
    std::vector<std::string> argv = {CUEBATCH_BINARY};
    if (!tail.empty()) argv.push_back(tail);
    ChildOptions options;
    options.directory = dir_;
    options.as_nobody = as_nobody;
    return RunChild(argv, options);
  }

  ChildRun RunDriver(const std::string& command) const {
    ChildOptions options;
    options.directory = dir_;
    options.env = {DriverEnv(command)};
    return RunChild(DriverCommand(), options);
  }

  // The store holds every record it held before (and at most whole records more).
  ::testing::AssertionResult KeepsRecords(const std::string& before) const {
    const auto now = FileBytes(StorePath());
    if (!now) return ::testing::AssertionFailure() << "the store cannot be read";
    if (now->compare(0, before.size(), before) != 0) {
      return ::testing::AssertionFailure() << "the store lost records: " << now->size()
                                           << " bytes now, " << before.size() << " before";
    }
    if (now->size() % kEventRecordLength != 0) {
      return ::testing::AssertionFailure() << "the store ends in a partial record";
    }
    return ::testing::AssertionSuccess();
  }
};

struct EntryCase {
  const char* what;
  std::function<void(const fs::path& data)> make;
  const char* message;
  bool as_nobody;
};

TEST_F(FileFaultTest, StoreThatCannotBeOpenedIsFatalAndTouchesNothing) {
  const std::string events = DistinctEvents(3);
  const EntryCase cases[] = {
      {"no DATA directory", [](const fs::path& data) { fs::remove_all(data); }, "Path not found",
       false},
      {"DATA is a file",
       [](const fs::path& data) {
         fs::remove_all(data);
         WriteBytes(data, "a file, not a directory");
       },
       "Path not found", false},
      {"VUDO.DAT is a directory",
       [](const fs::path& data) {
         fs::create_directory(data / "VUDO.DAT");
         WriteBytes(data / "VUDO.DAT" / "inside", "kept");
       },
       "Path/File access error", false},
      {"VUDO.DAT is a link to /dev/full",
       [](const fs::path& data) { fs::create_symlink("/dev/full", data / "VUDO.DAT"); },
       "Path/File access error", false},
      {"DATA without any rights",
       [&events](const fs::path& data) {
         WriteBytes(data / "VUDO.DAT", events);
         fs::permissions(data, fs::perms::none);
       },
       "Permission denied", true},
      {"DATA read-only and no store in it",
       [](const fs::path& data) {
         fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
       },
       "Permission denied", true},
  };
  // Another user is needed for the rights to count: root passes every permission check.
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  for (const EntryCase& c : cases) {
    for (const char* tail : {"", "-H", "-C", "-T", "-X"}) {
      SCOPED_TRACE(std::string(c.what) + ", command line \"" + tail + "\"");
      fs::remove_all(Data());
      fs::create_directory(Data());
      c.make(Data());
      const std::string listing_before = [&] {
        std::string listing;
        std::error_code ignored;
        for (const auto& e : fs::recursive_directory_iterator(dir_, ignored)) {
          listing += e.path().string() + "\n";
        }
        return listing;
      }();
      const ChildRun run = RunCuebatch(tail, c.as_nobody);
      EXPECT_NE(run.exit_code, 0) << run.output;
      EXPECT_EQ(FatalMessageIn(run.output), c.message) << run.output;
      EXPECT_EQ(run.output.find("Hit any key"), std::string::npos)
          << "no one can answer on a pipe: " << run.output;
      std::error_code ignored;
      fs::permissions(Data(), fs::perms::owner_all, fs::perm_options::add, ignored);
      std::string listing_after;
      for (const auto& e : fs::recursive_directory_iterator(dir_, ignored)) {
        listing_after += e.path().string() + "\n";
      }
      EXPECT_EQ(listing_after, listing_before) << "nothing may be created or removed";
      if (fs::is_regular_file(StorePath())) {
        EXPECT_EQ(FileBytes(StorePath()), events);
      }
      if (fs::is_regular_file(Data())) {
        EXPECT_EQ(FileBytes(Data()), "a file, not a directory");
      }
      if (fs::is_directory(StorePath())) {
        EXPECT_EQ(FileBytes(StorePath() / "inside"), "kept");
      }
    }
  }
}

TEST_F(FileFaultTest, ImmutableStoreIsReadButNeverChanged) {
  const std::string events = DistinctEvents(4);
  WriteBytes(StorePath(), events);
  const ChildRun chattr = RunChild({"/usr/bin/chattr", "+i", StorePath().string()}, {});
  if (chattr.exit_code != 0) {
    GTEST_SKIP() << "chattr +i does not work on this file system: " << chattr.output;
  }
  // Without write access the store still opens, read-only, so the events still run and count.
  const ChildRun count = RunDriver("count");
  EXPECT_EQ(count.exit_code, 0) << count.output;
  EXPECT_NE(count.output.find("count 4 "), std::string::npos) << count.output;
  const ChildRun runner = RunCuebatch("");
  EXPECT_EQ(runner.exit_code, 0) << runner.output;

  const ChildRun append = RunDriver("append");
  RunChild({"/usr/bin/chattr", "-i", StorePath().string()}, {});
  EXPECT_NE(append.exit_code, 0);
  EXPECT_EQ(FatalMessageIn(append.output), "Permission denied") << append.output;
  EXPECT_EQ(FileBytes(StorePath()), events);
}

TEST_F(FileFaultTest, FullDiskIsFatalAndKeepsEveryRecord) {
  PrivateTmpfs disk(Data(), "size=1m,nr_inodes=64");
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  const struct {
    const char* what;
    int records;
  } cases[] = {
      // 2048 records fill whole pages: the next record finds no room at all.
      {"no room for a byte", 2048},
      // 17 records leave 118 bytes of their last page: the next record is half written.
      {"room for half a record", 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    for (const auto& e : fs::directory_iterator(Data(), ignored)) fs::remove(e.path(), ignored);
    const std::string events = DistinctEvents(c.records);
    WriteBytes(StorePath(), events);
    FillFileSystem(Data());
    const ChildRun append = RunDriver("append");
    EXPECT_NE(append.exit_code, 0);
    EXPECT_EQ(FatalMessageIn(append.output), "Disk full") << append.output;
    EXPECT_EQ(FileBytes(StorePath()), events);
  }

  // A missing store cannot be made when no inode is left.
  fs::remove(StorePath());
  FillFileSystem(Data());
  for (const char* tail : {"", "-H", "-C"}) {
    SCOPED_TRACE(std::string("command line \"") + tail + "\"");
    const ChildRun run = RunCuebatch(tail);
    EXPECT_NE(run.exit_code, 0);
    EXPECT_EQ(FatalMessageIn(run.output), "Disk full") << run.output;
    EXPECT_FALSE(fs::exists(StorePath()));
  }
}

struct InjectedCase {
  const char* syscall;
  const char* error;
  // A failure the program may get over by design (an open refused read-write is retried
  // write-only; a failed look-up of a name's spelling falls back to the name as written).
  bool may_recover = false;
};

// Fails each system call on the store in turn, one occurrence per run, until the program makes
// no more such calls. Every failure must be fatal and leave every record in place, or, where the
// program may get over it, end in the same store as a run without faults.
class InjectedFaultTest : public FileFaultTest {
 protected:
  void FailEachInTurn(const std::vector<std::string>& argv, const ChildOptions& options,
                      const std::vector<InjectedCase>& cases, const std::string& events,
                      const std::string& store_after_success) {
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject faults here";
    for (const InjectedCase& c : cases) {
      for (int occurrence = 1;; ++occurrence) {
        SCOPED_TRACE(std::string(c.syscall) + " failing with " + c.error + ", occurrence " +
                     std::to_string(occurrence));
        WriteBytes(StorePath(), events);
        const FaultRun fault =
            RunWithFault(argv, options, c.syscall, std::string("error=") + c.error, occurrence,
                         {"DATA/VUDO.DAT"});
        if (!fault.injected || (c.may_recover && fault.run.exit_code == 0)) {
          EXPECT_EQ(fault.run.exit_code, 0) << fault.run.output;
          EXPECT_EQ(FileBytes(StorePath()), store_after_success);
          EXPECT_TRUE(fault.injected || occurrence > 1) << "the program never made this call";
          if (!fault.injected) break;
          continue;
        }
        EXPECT_NE(fault.run.exit_code, 0) << "a failure reported as success: " << fault.run.output;
        EXPECT_NE(FatalMessageIn(fault.run.output), "") << fault.run.output;
        EXPECT_TRUE(KeepsRecords(events));
        ASSERT_LT(occurrence, 50) << "the injection never stops";
      }
    }
  }
};

TEST_F(InjectedFaultTest, EachStoreCallOfTheRunnerFailing) {
  ChildOptions options;
  options.directory = dir_;
  const std::string events = DistinctEvents(3);
  FailEachInTurn({CUEBATCH_BINARY}, options,
                 {{"openat", "EIO"},
                  {"openat", "ENOENT"},
                  {"openat", "EACCES", true},
                  {"newfstatat", "EIO", true},
                  {"pread64", "EIO"},
                  {"close", "EIO", true}},
                 events, events);
}

TEST_F(InjectedFaultTest, EachStoreCallOfAnAppendFailing) {
  ChildOptions options;
  options.directory = dir_;
  options.env = {DriverEnv("append")};
  const std::string events = DistinctEvents(3);
  FailEachInTurn(DriverCommand(), options,
                 {{"openat", "EIO"},
                  {"openat", "EACCES", true},
                  {"newfstatat", "EIO", true},
                  {"pwrite64", "ENOSPC"},
                  {"pwrite64", "EIO"},
                  {"close", "EIO", true}},
                 events, events + AppendedRecord());
}

}  // namespace
}  // namespace cuebatch::testing
