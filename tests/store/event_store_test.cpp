#include "store/event_store.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/host_files.h"
#include "platform/files/record_file.h"
#include "platform/text.h"
#include "store/store_lock.h"
#include "support/process.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

using EventStoreTest = Scenario;

TEST_F(EventStoreTest, CountIsLengthOverRecordSizeRoundedHalfToEven) {
  const struct {
    std::size_t length;
    float count;
  } cases[] = {{0, 0},
               {116, 0},
               {117, 0},
               {118, 1},
               {234, 1},
               {351, 2},
               {468, 2},
               {468 + 116, 2},
               {468 + 118, 3},
               {585, 2},
               {819, 4},
               {32767u * 234, 32767},
               {32768u * 234, 32767}};
  for (const auto& c : cases) {
    WriteStore(std::string(c.length, 'x'));
    ASSERT_EQ(Run([] { OpenStore(1); }), -1);
    EXPECT_EQ(EventCount(), c.count) << c.length << " bytes";
  }
}

TEST_F(EventStoreTest, PartialRecordReadsAsStoredBytesThenZeros) {
  WriteStore(std::string(468, 'a') + std::string(118, 'b'));
  Run([] {
    OpenStore(0);
    ReadEvent(3);
  });
  EXPECT_EQ(EventCount(), 3);
  const auto& bytes = CurrentEvent().bytes;
  for (int i = 0; i < kEventRecordLength; ++i) {
    ASSERT_EQ(bytes[i], i < 118 ? 'b' : 0) << "byte " << i;
  }
}

TEST_F(EventStoreTest, ClearedEventWrittenAsRecordOne) {
  Run([] {
    OpenStore(0);
    ClearEvent();
    WriteEvent(1);
    CloseFile(kStoreChannel);
  });
  const std::string expected = std::string(18, ' ') + std::string(4, '\0') + std::string(212, ' ');
  EXPECT_EQ(StoreBytes(), expected);
}

TEST_F(EventStoreTest, ActiveOneIsLittleEndianSingle) {
  EventRecord record;
  record.SetActive(1);
  EXPECT_EQ(record.bytes[18], 0x00);
  EXPECT_EQ(record.bytes[19], 0x00);
  EXPECT_EQ(record.bytes[20], 0x80);
  EXPECT_EQ(record.bytes[21], 0x3F);
  EXPECT_EQ(record.Active(), 1.0f);
}

TEST_F(EventStoreTest, FieldsAreCutOrBlankFilled) {
  EventRecord record;
  record.Store(EventName, "abcdefghijklmnopqrstuvwxy");
  EXPECT_EQ(record.Text(EventName), "abcdefghijklmnopqrst");
  record.Store(EventName, "ab");
  EXPECT_EQ(record.Text(EventName), "ab" + std::string(18, ' '));
}

TEST_F(EventStoreTest, OpenModes) {
  WriteStore(MakeRecord("one", "c:\\", "a") + MakeRecord("two", "c:\\", "b"));
  Run([this] {
    OpenStore(0);
    EXPECT_EQ(EventCount(), 2);
    WriteStore(MakeRecord("one", "c:\\", "a"));
    OpenStore(2);  // does nothing
    EXPECT_EQ(EventCount(), 2);
    OpenStore(1);
    EXPECT_EQ(EventCount(), 1);
    CloseFile(kStoreChannel);
    OpenStore(1);  // a closed store is simply opened
    EXPECT_TRUE(IsOpen(kStoreChannel));
  });
}

TEST_F(EventStoreTest, RecordNumberZeroOrLessIsFatal) {
  host_.interactive = false;
  for (std::int16_t n : {std::int16_t{0}, std::int16_t{-1}}) {
    EXPECT_EQ(Run([n] {
                OpenStore(1);
                ReadEvent(n);
              }),
              63);
    EXPECT_EQ(Run([n] {
                OpenStore(1);
                WriteEvent(n);
              }),
              63);
  }
  EXPECT_EQ(std::filesystem::file_size(StorePath()), 0u);
}

}  // namespace
}  // namespace cuebatch::testing

namespace cuebatch::testing {
namespace {

TEST_F(EventStoreTest, ClearEventBlanksEveryFieldOfAFullBuffer) {
  CurrentEvent().bytes.fill('z');
  ClearEvent();
  for (const TextField field :
       {TimeCreated, DateCreated, EventName, EventPath, EventFile, Switches, Comments}) {
    EXPECT_EQ(CurrentEvent().Text(field), std::string(static_cast<std::size_t>(field.width), ' '))
        << field.offset;
  }
  EXPECT_EQ(CurrentEvent().Active(), 0.0f);
  EXPECT_FALSE(std::signbit(CurrentEvent().Active()));
}

TEST_F(EventStoreTest, RecordsBeyondTheLastCountableOneAreNeverTouched) {
  // 32768 records and a partial one: only 32767 are counted, and the rest stays as it is.
  std::string bytes(32767u * 234, 'a');
  bytes += std::string(234, 'b') + std::string(200, 'c');
  WriteStore(bytes);
  host_.interactive = false;
  EXPECT_EQ(Run([] {
              OpenStore(0);
              ReadEvent(32767);
              CurrentEvent().Store(EventName, "last");
              WriteEvent(32767);
              OpenStore(1);
            }),
            -1);
  EXPECT_EQ(EventCount(), 32767);
  EXPECT_EQ(Run([] { WriteEvent(ToInt32(EventCount() + 1)); }), 63);
  EXPECT_TRUE(TextAt(2, 1, "Bad record number"));
  const std::string after = StoreBytes();
  ASSERT_EQ(after.size(), bytes.size());
  EXPECT_EQ(after.substr(32766u * 234 + EventName.offset, 4), "last");
  EXPECT_EQ(after.substr(32767u * 234), bytes.substr(32767u * 234));
}

// File modes, and a user without root's rights: POSIX.
#ifndef _WIN32
TEST_F(EventStoreTest, AReadOnlyStoreIsReadAndRefusesWrites) {
  WriteStore(MakeRecord("one", "c:\\", "a"));
  std::filesystem::permissions(StorePath(), std::filesystem::perms::owner_read);
  Unprivileged user(dir_);
  if (!user.ok()) GTEST_SKIP() << "running as root, and the rights could not be dropped";
  host_.interactive = false;
  EXPECT_EQ(Run([] {
              OpenStore(0);
              ReadEvent(1);
            }),
            -1);
  EXPECT_EQ(EventCount(), 1);
  EXPECT_EQ(Trim(CurrentEvent().Text(EventName)), "one");
  EXPECT_EQ(Run([] {
              WriteEvent(2);
              OpenStore(1);
            }),
            70);
  EXPECT_TRUE(TextAt(2, 1, "Permission denied"));
  EXPECT_EQ(StoreBytes(), MakeRecord("one", "c:\\", "a"));
}
#endif

// A run reads on without the store lock while the store is unchanged since it last read under
// it; a change another process makes in between, after a command that changed no file (a change
// of directory), is seen all the same: a record rewritten in place at the same size, the store
// replaced by a rename, and its directory or one above that replaced by another.
TEST_F(EventStoreTest, ARunSeesAChangeMadeAfterACommandThatChangedNoFile) {
  if (!HostPathIsLocal(dir_.string())) GTEST_SKIP() << "the scratch directory is not local";
  const std::string before = MakeRecord("one", "c:\\", "a") + MakeRecord("two", "c:\\", "b") +
                             MakeRecord("three", "c:\\", "c");
  const std::string after = MakeRecord("one", "c:\\", "a") + MakeRecord("TWO", "c:\\", "B") +
                            MakeRecord("three", "c:\\", "c");
  enum How { kInPlace, kRenamed, kDirectoryReplaced, kParentReplaced };
  const struct {
    const char* what;
    How how;
  } cases[] = {{"in place", kInPlace},
               {"by rename", kRenamed},
               {"its directory replaced", kDirectoryReplaced},
               {"a directory above replaced", kParentReplaced}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteStore(before);
    // Old enough for the run to trust the file's times.
    const auto settled = [this] {
      const HostFileInfo info = HostPathInfo(StorePath().string(), true);
      return HostFileClockNow() - std::max(info.changed_ns, info.status_changed_ns) > 100000000;
    };
    while (!settled()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string path = StorePath().string();
    const std::string fresh = (dir_ / "DATA" / "NEW.DAT").string();
    std::string seen;
    ASSERT_EQ(Run([&] {
                OpenStore(0);
                const StoreLock run(LockRange::kRun, LockKind::kShared, kWriterBusy);
                FollowStoreForRun();
                {
                  const StoreLock reading(LockRange::kStore, LockKind::kShared, kWriterBusy);
                  FollowStoreForRun();
                  for (std::int16_t n = 1; n <= 3; ++n) ReadEvent(n);
                }
                ASSERT_TRUE(ReadAheadHolds(kStoreChannel, 2));
                // A command ran; then another process changed the store.
                SuspectReadAhead();
                if (c.how == kInPlace) {
                  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
                  file.write(after.data(), static_cast<std::streamsize>(after.size()));
                } else {
                  const std::filesystem::path moved =
                      c.how == kDirectoryReplaced ? dir_ / "DATA" : dir_;
                  if (c.how != kRenamed) {
                    std::filesystem::rename(moved, moved.string() + ".old");
                    std::filesystem::create_directories(dir_ / "DATA");
                  }
                  std::ofstream(fresh, std::ios::binary) << after;
                  std::filesystem::rename(fresh, path);
                }
                if (!EventReadyWithoutLock(2)) {
                  const StoreLock reading(LockRange::kStore, LockKind::kShared, kWriterBusy);
                  FollowStoreForRun();
                  ReadEvent(2);
                } else {
                  ReadEvent(2);
                }
                seen = Trim(CurrentEvent().Text(EventName));
                CloseFile(kStoreChannel);
              }),
              -1);
    EXPECT_EQ(seen, "TWO");
    std::filesystem::remove_all(dir_ / "DATA.old");
    std::filesystem::remove_all(dir_.string() + ".old");
  }
}

}  // namespace
}  // namespace cuebatch::testing
