// Faults of the file layer, made by real means: odd entries where the store should be, rights
// withheld, a full disk, an immutable file, and each system call on the store failing in turn.
// Every one must end in the fatal message and a non-zero exit, with every record the store held
// still in it.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "robustness/fault_tools.h"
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
  std::string why_not;
  if (ProgramForEveryone(CUEBATCH_BINARY, &why_not).empty()) {
    GTEST_SKIP() << "the cases run as nobody need a copy of the program: " << why_not;
  }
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
      // The lock file is made on the first start and stays; nothing else may appear.
      for (const auto& e : fs::recursive_directory_iterator(dir_, ignored)) {
        if (e.path().filename() == "VUDO.LCK") continue;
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
  EXPECT_NE(count.output.find("count 4\n"), std::string::npos) << count.output;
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
    // The lock file is made by the first use of DATA, before the disk filled up.
    WriteBytes(Data() / "VUDO.LCK", "");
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

// A deletion that meets a fault: the store must come out with all its records, or with the
// deletion done, and the next start must find one of the two.
class CompactionFaultTest : public FileFaultTest {
 protected:
  static constexpr int kRecords = 4;
  static constexpr int kDeleted = 2;

  void SetUp() override {
    FileFaultTest::SetUp();
    before_ = DistinctEvents(kRecords);
    after_ = before_.substr(0, (kDeleted - 1) * kEventRecordLength) +
             before_.substr(kDeleted * kEventRecordLength);
  }

  ChildOptions Options(bool as_nobody = false) const {
    ChildOptions options;
    options.directory = dir_;
    options.env = {DriverEnv("compact " + std::to_string(kDeleted))};
    options.as_nobody = as_nobody;
    return options;
  }

  // The store is the one before or the one after the deletion, now and after the next start.
  ::testing::AssertionResult BeforeOrAfter() const {
    for (const char* when : {"after the run", "after the next start"}) {
      if (std::string(when) == "after the next start") {
        ChildOptions options;
        options.directory = dir_;
        RunChild({CUEBATCH_BINARY, "-H"}, options);
      }
      const auto now = FileBytes(StorePath());
      if (!now || (*now != before_ && *now != after_)) {
        return ::testing::AssertionFailure()
               << when << " the store holds " << (now ? now->size() : 0) << " bytes, neither the "
               << kRecords << " records before nor the " << kRecords - 1 << " after";
      }
    }
    return ::testing::AssertionSuccess();
  }

  std::string before_;
  std::string after_;
};

TEST_F(CompactionFaultTest, ScratchFileThatCannotBeMadeIsFatalAndKeepsTheStore) {
  std::string why_not;
  if (ProgramForEveryone(DriverCommand()[0], &why_not).empty()) {
    GTEST_SKIP() << "the case run as nobody needs a copy of the store driver: " << why_not;
  }
  const struct {
    const char* what;
    std::function<void(const fs::path& data)> make;
    const char* message;
    bool as_nobody;
  } cases[] = {
      {"VUDO.TXT is a directory",
       [](const fs::path& data) { fs::create_directory(data / "VUDO.TXT"); },
       "Path/File access error", false},
      {"DATA without write rights, its lock file open to everyone",
       [](const fs::path& data) {
         WriteBytes(data / "VUDO.LCK", "");
         fs::permissions(data / "VUDO.LCK", fs::perms::all);
         fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
       },
       "Permission denied", true},
  };
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    fs::permissions(Data(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(Data());
    fs::create_directory(Data());
    WriteBytes(StorePath(), before_);
    fs::permissions(StorePath(), fs::perms::all, fs::perm_options::add);
    c.make(Data());
    const ChildRun run = RunChild(DriverCommand(), Options(c.as_nobody));
    EXPECT_NE(run.exit_code, 0) << run.output;
    EXPECT_EQ(FatalMessageIn(run.output), c.message) << run.output;
    fs::permissions(Data(), fs::perms::owner_all, fs::perm_options::add, ignored);
    EXPECT_EQ(FileBytes(StorePath()), before_);
    EXPECT_TRUE(BeforeOrAfter());
  }
}

TEST_F(CompactionFaultTest, FullDiskWhileCopyingIsFatalAndKeepsTheStore) {
  PrivateTmpfs disk(Data(), "size=256k,nr_inodes=64");
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  WriteBytes(StorePath(), before_);
  // The lock file is made by the first use of DATA, before the disk filled up.
  WriteBytes(Data() / "VUDO.LCK", "");
  FillFileSystem(Data());
  const ChildRun run = RunChild(DriverCommand(), Options());
  EXPECT_NE(run.exit_code, 0) << run.output;
  EXPECT_EQ(FatalMessageIn(run.output), "Disk full") << run.output;
  EXPECT_EQ(FileBytes(StorePath()), before_);
  EXPECT_TRUE(BeforeOrAfter());
}

TEST_F(CompactionFaultTest, ImmutableStoreIsNotDeletedFromAndTheNextDeletionWorks) {
  WriteBytes(StorePath(), before_);
  const ChildRun chattr = RunChild({"/usr/bin/chattr", "+i", StorePath().string()}, {});
  if (chattr.exit_code != 0) {
    GTEST_SKIP() << "chattr +i does not work on this file system: " << chattr.output;
  }
  // DEL is refused, so REN finds the name taken: the event is not deleted.
  const ChildRun refused = RunChild(DriverCommand(), Options());
  RunChild({"/usr/bin/chattr", "-i", StorePath().string()}, {});
  EXPECT_EQ(FileBytes(StorePath()), before_) << refused.output;
  EXPECT_TRUE(BeforeOrAfter());
  // The scratch file left behind lends none of its records to the next deletion.
  const ChildRun next = RunChild(DriverCommand(), Options());
  EXPECT_EQ(next.exit_code, 0) << next.output;
  EXPECT_EQ(FileBytes(StorePath()), after_);
}

TEST_F(CompactionFaultTest, EachFileCallOfADeletionFailing) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject faults here";
  // The names as the program gives them, from the start directory and from DATA after CD DATA,
  // and the full names, which calls on an open file are matched by.
  const std::vector<std::string> paths = {"DATA/VUDO.DAT",
                                          "DATA/VUDO.TXT",
                                          "VUDO.DAT",
                                          "VUDO.TXT",
                                          "DATA",
                                          StorePath().string(),
                                          (Data() / "VUDO.TXT").string(),
                                          Data().string()};
  const InjectedCase cases[] = {
      {"openat", "EIO", false},          {"openat", "ENOSPC", false},
      {"pread64", "EIO", false},         {"copy_file_range", "ENOSPC", false},
      {"copy_file_range", "EIO", false}, {"fsync", "EIO", false},
      {"unlink", "EACCES", true},        {"rename", "EIO", true},
      {"chdir", "ENOENT", true},         {"close", "EIO", true},
  };
  for (const InjectedCase& c : cases) {
    for (int occurrence = 1;; ++occurrence) {
      SCOPED_TRACE(std::string(c.syscall) + " failing with " + c.error + ", occurrence " +
                   std::to_string(occurrence));
      fs::remove_all(Data());
      fs::create_directory(Data());
      WriteBytes(StorePath(), before_);
      const FaultRun fault = RunWithFault(DriverCommand(), Options(), c.syscall,
                                          std::string("error=") + c.error, occurrence, paths);
      if (!fault.injected) {
        EXPECT_EQ(fault.run.exit_code, 0) << fault.run.output;
        EXPECT_EQ(FileBytes(StorePath()), after_);
        EXPECT_GT(occurrence, 1) << "the deletion never made this call";
        break;
      }
      if (fault.run.exit_code == 0) {
        // Got over without harm (a look-up of a name's spelling that falls back, say), or, for a
        // refused DEL, REN or CD, left every record in place: never a deletion silently lost.
        const auto now = FileBytes(StorePath());
        EXPECT_TRUE(now == after_ || (c.may_recover && now == before_))
            << "a failure reported as success: " << fault.run.output;
      } else {
        EXPECT_NE(FatalMessageIn(fault.run.output), "") << fault.run.output;
      }
      EXPECT_TRUE(BeforeOrAfter());
      ASSERT_LT(occurrence, 50) << "the injection never stops";
    }
  }
}

}  // namespace
}  // namespace cuebatch::testing
