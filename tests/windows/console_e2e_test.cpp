// The built cuebatch.exe in a console of its own, driven by keys and read back cell by cell.
// Commands go to the system's cmd.exe, as they do on Windows: named by COMSPEC, or without it
// the one in the system directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "screens/screen_layouts.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/test_platform.h"
#include "windows/console_driver.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;

class WindowsConsoleEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeScratchDirectory("cuebatch-console");
    ASSERT_FALSE(dir_.empty());
    fs::create_directory(dir_ / "DATA");
    UnsetEnvironment("COMSPEC");
  }
  void TearDown() override {
    UnsetEnvironment("COMSPEC");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string Store() const { return ReadBytes(dir_ / "DATA" / "VUDO.DAT"); }
  void WriteStore(const std::string& bytes) const {
    std::ofstream(dir_ / "DATA" / "VUDO.DAT", std::ios::binary) << bytes;
  }

  // Waits for the menu and checks it cell by cell, character and colour, against the menu as
  // the program paints it.
  ::testing::AssertionResult MenuShown(const ConsoleProgram& program) {
    ConsoleModel& screen = Console();
    screen.Reset();
    ClearScreen();
    DrawScreen(MenuLayout);
    if (!program.WaitForScreenText("Please Enter Selection :")) {
      return ::testing::AssertionFailure() << "no menu:\n" << program.Screen();
    }
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        const Cell& want = screen.At(row, column);
        const ConsoleCell got = program.CellAt(row, column);
        const int want_attribute = want.fg | (want.bg << 4);
        if (got.ch != want.ch || got.attribute != want_attribute) {
          return ::testing::AssertionFailure()
                 << "row " << row << " column " << column << ": '" << static_cast<char>(got.ch)
                 << "' in " << got.attribute << ", expected '" << static_cast<char>(want.ch)
                 << "' in " << want_attribute << "\n"
                 << program.Screen();
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  void Quit(ConsoleProgram& program) {
    program.Type("q");
    ASSERT_TRUE(program.WaitForText(3, 2, "Cuebatch Version 2.10")) << program.Screen();
    EXPECT_EQ(program.WaitForExit(), 0);
  }

  fs::path dir_;
};

TEST_F(WindowsConsoleEndToEnd, TheHelpScreenStaysInTheConsoleAtTheEnd) {
  ConsoleProgram program(CUEBATCH_BINARY, {"-H"}, dir_);
  ASSERT_TRUE(program.Started());
  EXPECT_EQ(program.WaitForExit(), 0);
  struct Line {
    int row, column;
    const char* text;
  };
  const Line lines[] = {
      {3, 2, "Cuebatch Version 2.10"},
      {8, 10, "-C      To configure the event file."},
      {10, 10, "-H      This Help screen."},
      {13, 20, "Cuebatch      Will run the events that are tagged active."},
  };
  for (const Line& line : lines) {
    EXPECT_EQ(program.Row(line.row).substr(line.column - 1, std::string(line.text).size()),
              line.text)
        << program.Screen();
    EXPECT_EQ(program.CellAt(line.row, line.column).attribute, 15);
  }
  EXPECT_TRUE(fs::exists(dir_ / "DATA" / "VUDO.DAT"));
}

TEST_F(WindowsConsoleEndToEnd, TheMenuIsShownCellByCellAndQuitEnds) {
  ConsoleProgram program(CUEBATCH_BINARY, {"-C"}, dir_);
  ASSERT_TRUE(program.Started());
  EXPECT_TRUE(MenuShown(program));
  EXPECT_EQ(program.BufferSize(), (ConsoleSize{80, 25}));
  // A key the menu does not know changes nothing; extended keys arrive as keys too.
  program.Type("x");
  program.Press(VK_F1, 0x3B);
  program.Press(VK_UP, 0x48);
  EXPECT_TRUE(MenuShown(program));
  Quit(program);
}

TEST_F(WindowsConsoleEndToEnd, AnEventAddedOnTheEntryFormRunsThroughCmd) {
  ConsoleProgram program(CUEBATCH_BINARY, {"-C"}, dir_);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(program.WaitForScreenText("Please Enter Selection :")) << program.Screen();
  program.Type("a");
  ASSERT_TRUE(program.WaitForScreenText("Today's Date")) << program.Screen();
  program.Type("nGreeting\r");
  program.Type("pC:\\\r");
  program.Type("fecho\r");
  program.Type("s" + std::string("hello from cmd") + "\r");
  program.Type("a");
  ASSERT_TRUE(program.WaitForText(6, 18, "YES")) << program.Screen();
  EXPECT_EQ(program.CellAt(6, 18).attribute, 11);
  program.Type("q");
  ASSERT_TRUE(program.WaitForScreenText("Please Enter Selection :")) << program.Screen();
  // Testing it runs ECHO through cmd.exe; its output stays until a key.
  program.Type("t");
  ASSERT_TRUE(program.WaitForScreenText("<T>est")) << program.Screen();
  program.Type("t");
  ASSERT_TRUE(program.WaitForScreenText("HELLO FROM CMD")) << program.Screen();
  program.Type(" ");
  ASSERT_TRUE(program.WaitForText(7, 18, "GREETING")) << program.Screen();
  program.Type("q");
  Quit(program);
  const std::string store = Store();
  ASSERT_EQ(store.size(), 234u);
  EXPECT_EQ(store.substr(22, 20), "Greeting" + std::string(12, ' '));
  EXPECT_EQ(store.substr(102, 8), "echo    ");
}

// cmd.exe stays the command processor, with DOS's lines as they stand; of this program's
// handling only the opt-in case applies: CUEBATCH_CASE=keep passes the switches as typed.
TEST_F(WindowsConsoleEndToEnd, TheCaseOfTheSwitchesIsKeptOnRequest) {
  WriteStore(MakeRecord("Greeting", "C:\\", "echo", "Mixed Case | more"));
  const struct {
    const char* setting;
    const char* shown;
  } cases[] = {{"keep", "Mixed Case"}, {"", "MIXED CASE"}};
  for (const auto& c : cases) {
    SetEnvironment("CUEBATCH_CASE", c.setting);
    ConsoleProgram program(CUEBATCH_BINARY, {"-T"}, dir_);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.WaitForScreenText("<T>est")) << program.Screen();
    program.Type("t");
    ASSERT_TRUE(program.WaitForScreenText(c.shown)) << program.Screen();
    program.Type(" ");
    ASSERT_TRUE(program.WaitForText(7, 18, "GREETING")) << program.Screen();
    program.Type("q");
    ASSERT_TRUE(program.WaitForScreenText("Please Enter Selection :")) << program.Screen();
    Quit(program);
  }
  UnsetEnvironment("CUEBATCH_CASE");
  // No file of a device's name, nor any other, was made by the line.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"DATA"});
}

TEST_F(WindowsConsoleEndToEnd, DeletingAnEventSwapsTheFilesThroughCmdDelAndRen) {
  const std::string first = MakeRecord("Alpha", "C:\\A", "a", "", 1, "", "01-01-2026", "10:00:00");
  const std::string middle = MakeRecord("Beta", "C:\\B", "b", "", 0, "", "02-02-2026", "11:00:00");
  const std::string last = MakeRecord("Gamma", "C:\\G", "g", "-v", 1, "", "03-03-2026", "12:00:00");
  WriteStore(first + middle + last);
  // COMSPEC set, as Windows sets it (the other scenarios run without it).
  const char* root = std::getenv("SystemRoot");
  SetEnvironment("COMSPEC",
                 std::string(root != nullptr ? root : "C:\\windows") + "\\System32\\cmd.exe");
  ConsoleProgram program(CUEBATCH_BINARY, {"-C"}, dir_);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(program.WaitForScreenText("Please Enter Selection :")) << program.Screen();
  program.Type("d");
  ASSERT_TRUE(program.WaitForText(2, 3, "Event #  1  Of #  3 ")) << program.Screen();
  program.Type("+");
  ASSERT_TRUE(program.WaitForText(7, 18, "BETA")) << program.Screen();
  program.Type("d");
  ASSERT_TRUE(program.WaitForText(19, 3, "Delete this event? (Y/N)")) << program.Screen();
  EXPECT_EQ(program.CellAt(19, 3).attribute, 14);
  program.Type("y");
  // What cmd.exe may have written stays until a key.
  ASSERT_TRUE(program.WaitForScreenText("Press any key to return")) << program.Screen();
  program.Type(" ");
  ASSERT_TRUE(program.WaitForText(2, 3, "Event #  2  Of #  2 ")) << program.Screen();
  ASSERT_TRUE(program.WaitForText(7, 18, "GAMMA")) << program.Screen();
  program.Type("q");
  ASSERT_TRUE(program.WaitForScreenText("Please Enter Selection :")) << program.Screen();
  Quit(program);
  EXPECT_EQ(Store(), first + last);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_ / "DATA")) {
    names.push_back(entry.path().filename().string());
  }
  // The lock file stays beside the store; the scratch file is gone.
  EXPECT_EQ(names, (std::vector<std::string>{"VUDO.DAT", "VUDO.LCK"}));
}

TEST_F(WindowsConsoleEndToEnd, CtrlCEndsTheProgramAndRestoresTheConsole) {
  ConsoleProgram program(CUEBATCH_BINARY, {"-C"}, dir_, {100, 40});
  ASSERT_TRUE(program.Started());
  const DWORD input_mode = program.InputMode();
  ASSERT_TRUE(program.WaitForScreenText("Please Enter Selection :")) << program.Screen();
  EXPECT_EQ(program.BufferSize(), (ConsoleSize{80, 25}));
  program.Type("a");
  ASSERT_TRUE(program.WaitForScreenText("Today's Date")) << program.Screen();
  program.InterruptWithCtrlC();
  EXPECT_NE(program.WaitForExit(), -1);
  EXPECT_EQ(program.BufferSize(), (ConsoleSize{100, 40}));
  EXPECT_EQ(program.InputMode(), input_mode);
  // The last screen stays; the store is whole (nothing was added).
  EXPECT_TRUE(program.WaitForScreenText("Today's Date")) << program.Screen();
  EXPECT_EQ(Store(), "");
}

}  // namespace
}  // namespace cuebatch::testing
