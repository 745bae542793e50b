#include "store/event_store.h"

#include <filesystem>

#include "platform/record_file.h"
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
