#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/console/console.h"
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
    EXPECT_TRUE(CommandLog().empty()) << tail;
  }
}

TEST_F(EntryTest, MissingDataDirectoryIsFatalBeforeAnythingElse) {
  std::filesystem::remove_all(dir_ / "DATA");
  for (const char* tail : {"-H", "", "-C", "-T", "-X"}) {
    Console().Reset();
    host_.interactive = false;
    EXPECT_EQ(RunMain({tail}), 76) << tail;
    EXPECT_TRUE(TextAt(2, 1, "Path not found in module")) << tail;
    EXPECT_TRUE(CommandLog().empty());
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

namespace cuebatch::testing {
namespace {

TEST_F(EntryTest, NoArgumentOrOnlyBlanksRunsTheActiveEvents) {
  WriteStore(MakeRecord("one", "c:\\games", "chess", "/fast", 1));
  const std::vector<std::vector<std::string>> tails = {{}, {""}, {"   "}, {" ", " "}};
  for (const auto& tail : tails) {
    CommandLog().clear();
    EXPECT_EQ(RunMain(tail), 0);
    EXPECT_EQ(CommandLog(), (std::vector<std::string>{"CD \\GAMES", "CHESS /FAST\rEXIT"}));
  }
}

TEST_F(EntryTest, OptionsInLowerCaseActAsInCapitals) {
  EXPECT_EQ(RunMain({"-H"}), 0);
  std::vector<std::string> upper;
  for (int row = 1; row <= 25; ++row) upper.push_back(Row(row) + Colors(row));
  Console().Reset();
  EXPECT_EQ(RunMain({"  -h"}), 0);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row) + Colors(row), upper[row - 1]) << row;
  EXPECT_TRUE(CommandLog().empty());
}

TEST_F(EntryTest, SetupAndTestOptionsEndOnTheClosingScreen) {
  for (const char* tail : {"-C", "-c", "-T", "-t"}) {
    Console().Reset();
    // Q leaves each screen: the test screen to the setup menu, the menu to the closing screen.
    host_.keys = {"Q", "Q", "Q"};
    EXPECT_EQ(RunMain({tail}), 0) << tail;
    EXPECT_TRUE(TextAt(3, 2, "Cuebatch Version 2.10", 15)) << tail;
    EXPECT_NE(Row(5).substr(1, 10), std::string(10, ' ')) << tail;
    EXPECT_NE(Row(6).substr(1, 10), std::string(10, ' ')) << tail;
    EXPECT_EQ(Console().CursorRow(), 7) << tail;
    EXPECT_EQ(Console().CursorColumn(), 1) << tail;
    EXPECT_TRUE(CommandLog().empty()) << tail;
  }
}

TEST_F(EntryTest, AStoreThatCannotBeOpenedIsFatalForEveryTail) {
  host_.interactive = false;
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> prepare;
    int exit_code;
    const char* message;
  } cases[] = {
      {"DATA is a file",
       [](const std::filesystem::path& data) { std::ofstream(data) << "not a directory"; }, 76,
       "Path not found in module"},
      {"VUDO.DAT is a directory",
       [](const std::filesystem::path& data) {
         std::filesystem::create_directories(data / "VUDO.DAT");
       },
       75, "Path/File access error in module"},
  };
  for (const auto& c : cases) {
    for (const char* tail : {"", "-H", "-C", "-X"}) {
      std::filesystem::remove_all(dir_ / "DATA");
      c.prepare(dir_ / "DATA");
      Console().Reset();
      EXPECT_EQ(RunMain({tail}), c.exit_code) << c.name << ", tail " << tail;
      EXPECT_TRUE(TextAt(2, 1, c.message)) << c.name << ", tail " << tail;
      EXPECT_EQ(Row(3), std::string(80, ' ')) << c.name;
    }
  }
  EXPECT_TRUE(CommandLog().empty());
  EXPECT_EQ(host_.polls, 0);
}

// --help paints what -H paints; --version answers on standard output. Neither needs DATA or
// touches the screen beyond that. A long option we do not know is refused on standard error,
// creating nothing; a tail that is not a long option stays the DOS program's.
TEST_F(EntryTest, GnuStyleOptionsWorkWithoutTheEventFile) {
  EXPECT_EQ(RunMain({"-H"}), 0);
  std::vector<std::string> help;
  for (int row = 1; row <= 25; ++row) help.push_back(Row(row) + Colors(row));
  FreshMachine();  // its lock file closed: an open file keeps its directory on Windows
  std::filesystem::remove_all(dir_ / "DATA");
  const struct {
    const char* tail;
    bool shows_help;
    const char* output;
  } cases[] = {
      {"--help", true, ""},
      {"--HELP", true, ""},
      {"--version", false,
       "Cuebatch Version 2.10\nFree software, distributed under the MIT licence.\n"},
  };
  for (const auto& c : cases) {
    Console().Reset();
    host_.standard_output.clear();
    EXPECT_EQ(RunMain({c.tail}), 0) << c.tail;
    EXPECT_EQ(host_.standard_output, c.output) << c.tail;
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(Row(row) + Colors(row),
                c.shows_help ? help[row - 1] : std::string(80, ' ') + std::string(80, '7'))
          << c.tail << ", row " << row;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "DATA")) << c.tail;
    EXPECT_TRUE(CommandLog().empty()) << c.tail;
    EXPECT_EQ(host_.polls, 0) << c.tail;
  }
  const struct {
    const char* tail;
    const char* error;
  } refused[] = {
      {"--versio", "cuebatch: unknown option --versio; man cuebatch lists the options\n"},
      {"--help ", "cuebatch: unknown option --help ; man cuebatch lists the options\n"},
      {"--Version=1", "cuebatch: option --version takes no value\n"},
  };
  for (const auto& c : refused) {
    host_.standard_error.clear();
    EXPECT_EQ(RunMain({c.tail}), 2) << c.tail;
    EXPECT_EQ(host_.standard_error, c.error) << c.tail;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "DATA")) << c.tail;
  }
  // Not long options: unknown DOS tails, for which the store is opened, and missing DATA is fatal.
  for (const char* tail : {"-help", "--", "---x"}) {
    host_.interactive = false;
    EXPECT_EQ(RunMain({tail}), 76) << tail;
  }
}

// A file system that tells "data" from "DATA" (Windows does not).
#ifndef _WIN32
TEST_F(EntryTest, ADataDirectoryCopiedFromDosIsTheStore) {
  std::filesystem::remove_all(dir_ / "DATA");
  std::filesystem::create_directories(dir_ / "data");
  std::ofstream(dir_ / "data" / "vudo.dat", std::ios::binary)
      << MakeRecord("one", "c:\\games", "chess", "", 1);
  EXPECT_EQ(RunMain({}), 0);
  EXPECT_EQ(CommandLog(), (std::vector<std::string>{"CD \\GAMES", "CHESS \rEXIT"}));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "DATA"));
}
#endif

}  // namespace
}  // namespace cuebatch::testing
