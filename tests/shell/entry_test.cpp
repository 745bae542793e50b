#include <filesystem>

#include "platform/console.h"
#include "support/test_platform.h"

namespace cuebatch::testing {
namespace {

using EntryTest = Scenario;

TEST_F(EntryTest, HelpScreenIsPaintedAsLaidOut) {
  EXPECT_EQ(RunMain({"-H"}), 0);
  struct Line {
    int row, column;
    const char* text;
  };
  const Line lines[] = {
      {3, 2, "Cuebatch Version 2.10"},
      {8, 10, "-C      To configure the event file."},
      {9, 10, "-T      To test out a specific event."},
      {10, 10, "-H      This Help screen."},
      {12, 10, "Example:  Cuebatch -c   Would take you to the configuation menu."},
      {13, 20, "Cuebatch      Will run the events that are tagged active."},
  };
  for (const Line& line : lines) EXPECT_TRUE(TextAt(line.row, line.column, line.text, 15));
  EXPECT_EQ(Row(1), std::string(80, ' '));
  EXPECT_EQ(Row(3).substr(0, 1), " ");
  EXPECT_NE(Row(5).substr(1, 10), std::string(10, ' '));
  EXPECT_NE(Row(6).substr(1, 10), std::string(10, ' '));
  EXPECT_EQ(Console().CursorRow(), 14);
  EXPECT_EQ(Console().CursorColumn(), 1);
}

TEST_F(EntryTest, EveryTailOpensTheStoreFirstAndCreatesIt) {
  for (const char* tail : {"-H", "-X", "-C ", "/C", "C", "-C -H"}) {
    std::filesystem::remove(StorePath());
    EXPECT_EQ(RunMain({tail}), 0) << tail;
    EXPECT_TRUE(std::filesystem::exists(StorePath())) << tail;
    EXPECT_EQ(std::filesystem::file_size(StorePath()), 0u) << tail;
  }
}

TEST_F(EntryTest, UnknownTailEndsSilently) {
  for (const char* tail : {"-X", "-C ", "/C", "C", "-h -c", "H"}) {
    Console().Reset();
    EXPECT_EQ(RunMain({tail}), 0) << tail;
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row), std::string(80, ' ')) << tail;
    EXPECT_TRUE(host_.command_lines.empty()) << tail;
  }
}

TEST_F(EntryTest, MissingDataDirectoryIsFatalBeforeAnythingElse) {
  std::filesystem::remove_all(dir_ / "DATA");
  for (const char* tail : {"-H", "", "-C", "-T", "-X"}) {
    Console().Reset();
    host_.interactive = false;
    EXPECT_EQ(RunMain({tail}), 76) << tail;
    EXPECT_TRUE(TextAt(2, 1, "Path not found in module")) << tail;
    EXPECT_TRUE(host_.command_lines.empty());
  }
}

TEST_F(EntryTest, FatalErrorWaitsForAKeyWhenSomeoneCanAnswer) {
  std::filesystem::remove_all(dir_ / "DATA");
  host_.keys = {"x"};
  EXPECT_EQ(RunMain({"-H"}), 76);
  EXPECT_TRUE(TextAt(4, 1, "Hit any key to return to system"));
  EXPECT_TRUE(host_.keys.empty());
}

}  // namespace
}  // namespace cuebatch::testing
