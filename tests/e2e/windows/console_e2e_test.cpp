// The built cuebatch.exe in a console of its own, driven by keys and read back cell by cell.
// Commands go to the system's cmd.exe, as they do on Windows: named by COMSPEC, or without it
// the one in the system directory.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "e2e/windows/console_driver.h"
#include "e2e/windows/console_fixture.h"
#include "platform/text.h"

namespace cuebatch::testing {
namespace {

namespace fs = std::filesystem;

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

// The deletion swaps the files through the command processor COMSPEC names. What it wrote in
// the console stays until a key; when it wrote nothing (cmd.exe's DEL and REN that succeed),
// the Delete screen goes on at once.
TEST_F(WindowsConsoleEndToEnd, DeletingAnEventSwapsTheFilesThroughTheCommandProcessor) {
  struct Case {
    std::string what;
    bool talking;  // the tests' processor, which writes each line it is given, or cmd.exe
  };
  const Case cases[] = {{"cmd.exe, silent", false}, {"a processor that writes", true}};
  const std::string first = MakeRecord("Alpha", "C:\\A", "a", "", 1, "", "01-01-2026", "10:00:00");
  const std::string middle = MakeRecord("Beta", "C:\\B", "b", "", 0, "", "02-02-2026", "11:00:00");
  const std::string last = MakeRecord("Gamma", "C:\\G", "g", "-v", 1, "", "03-03-2026", "12:00:00");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteStore(first + middle + last);
    if (c.talking) {
      fs::copy_file(CUEBATCH_TEST_PROCESSOR, dir_ / "processor.exe",
                    fs::copy_options::overwrite_existing);
      SetEnvironment("COMSPEC", (dir_ / "processor.exe").string());
      SetEnvironment("CUEBATCH_TEST_PROCESSOR", "talking");
    } else {
      // COMSPEC set, as Windows sets it (the other scenarios run without it).
      const char* root = std::getenv("SystemRoot");
      SetEnvironment("COMSPEC",
                     std::string(root != nullptr ? root : "C:\\windows") + "\\System32\\cmd.exe");
    }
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
    if (c.talking) {
      ASSERT_TRUE(program.WaitForScreenText("Press any key to return")) << program.Screen();
      EXPECT_TRUE(program.WaitForScreenText("DEL ")) << program.Screen();
      program.Type(" ");
    }
    ASSERT_TRUE(program.WaitForText(2, 3, "Event #  2  Of #  2 ")) << program.Screen();
    ASSERT_TRUE(program.WaitForText(7, 18, "GAMMA")) << program.Screen();
    if (!c.talking) {
      EXPECT_EQ(program.Screen().find("Press any key"), std::string::npos) << program.Screen();
    }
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
  UnsetEnvironment("CUEBATCH_TEST_PROCESSOR");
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

// A run passes CD and the event's path less its first two characters (its drive letter and
// colon), so an event's directory is one on the drive the program runs on; the program and cmd
// must both read it so, not as a path of wine's Unix tree. From C: and from Z: (where wine keeps
// the Unix root), an event's directory and the root of its drive.
struct EventPathCase {
  const char* name;
  char drive;
  const char* directory;  // under the scratch directory; "" for the root of the drive
};

// The case's name stands for it in the test list.
void PrintTo(const EventPathCase& c, std::ostream* out) {
  *out << c.name;
}

class EventPaths : public WindowsConsoleEndToEnd,
                   public ::testing::WithParamInterface<EventPathCase> {
 protected:
  void SetUp() override {
    WindowsConsoleEndToEnd::SetUp();
    const char drive = GetParam().drive;
    const std::wstring root = {static_cast<wchar_t>(drive), L':', L'\\'};
    if (GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR) {
      GTEST_SKIP() << "no drive " << drive << ": here";
    }
    // A scratch directory with a short name (an event's path holds 60 characters) on the
    // drive: in the temporary directory on C:, in \tmp on any other.
    std::error_code error;
    fs::remove_all(dir_, error);
    const fs::path base = drive == 'C' ? fs::temp_directory_path(error)
                                       : fs::path(std::string{drive, ':', '\\'} + "tmp");
    if (!fs::is_directory(base, error)) GTEST_SKIP() << "no " << base.string() << " here";
    std::mt19937 names{std::random_device{}()};
    dir_.clear();
    for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
      const fs::path candidate = base / ("cb" + std::to_string(names() % 1000000));
      if (fs::create_directory(candidate, error)) dir_ = candidate;
    }
    ASSERT_FALSE(dir_.empty());
    fs::create_directory(dir_ / "DATA");
    if (std::toupper(static_cast<unsigned char>(dir_.string()[0])) != drive) {
      GTEST_SKIP() << "the temporary directory is not on " << drive << ":";
    }
  }
};

TEST_P(EventPaths, TheEventsProgramRunsInTheEventsDirectory) {
  const EventPathCase& c = GetParam();
  fs::path where = dir_.root_name() / "\\";
  if (*c.directory != '\0') {
    where = dir_ / c.directory;
    fs::create_directories(where);
  }
  // The event's program is cmd.exe printing its own working directory.
  WriteStore(MakeRecord("Where", where.string(), "cmd", "/c cd"));
  ConsoleProgram program(CUEBATCH_BINARY, {}, dir_);
  ASSERT_TRUE(program.Started());
  EXPECT_EQ(program.WaitForExit(), 0);
  // The screen is cleared before the event; cmd's line is the first. Names are compared without
  // regard to case, as Windows finds them.
  const std::string shown = UpperCase(program.Row(1));
  EXPECT_EQ(shown.substr(0, shown.find_last_not_of(' ') + 1), UpperCase(where.string()))
      << program.Screen();
}

INSTANTIATE_TEST_SUITE_P(Drives, EventPaths,
                         ::testing::Values(EventPathCase{"DirectoryOnC", 'C', "EV\\SUB"},
                                           EventPathCase{"RootOfC", 'C', ""},
                                           EventPathCase{"DirectoryOnZ", 'Z', "EV\\SUB"},
                                           EventPathCase{"RootOfZ", 'Z', ""}),
                         [](const ::testing::TestParamInfo<EventPathCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace cuebatch::testing
